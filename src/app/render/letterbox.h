#pragma once
// The logical stage scaled into an output of another size with its aspect
// kept; the bars left over stay outside the stage.
namespace lumora {

struct Letterbox {
  double scale = 1;
  double offsetX = 0, offsetY = 0;  // output position of the stage's top-left corner
  double stageW = 1280, stageH = 720;

  // The largest fit of a stage of stageW x stageH into outW x outH, centred.
  static Letterbox fit(double stageW, double stageH, double outW, double outH);

  void toStage(double outX, double outY, double& sx, double& sy) const {
    sx = (outX - offsetX) / scale;
    sy = (outY - offsetY) / scale;
  }
  void toOutput(double sx, double sy, double& outX, double& outY) const {
    outX = offsetX + sx * scale;
    outY = offsetY + sy * scale;
  }
  // True when the output point falls on the stage, not on a bar.
  bool onStage(double outX, double outY) const {
    double sx = 0, sy = 0;
    toStage(outX, outY, sx, sy);
    return sx >= 0 && sy >= 0 && sx < stageW && sy < stageH;
  }
};

}  // namespace lumora
