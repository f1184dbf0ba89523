#include "app/render/letterbox.h"

#include <algorithm>

namespace lumora {

Letterbox Letterbox::fit(double stageW, double stageH, double outW, double outH) {
  Letterbox b;
  b.stageW = stageW;
  b.stageH = stageH;
  if (stageW <= 0 || stageH <= 0 || outW <= 0 || outH <= 0) {
    b.scale = 1;  // nothing to fit into: keep the mapping finite
    return b;
  }
  b.scale = std::min(outW / stageW, outH / stageH);
  b.offsetX = (outW - stageW * b.scale) / 2;
  b.offsetY = (outH - stageH * b.scale) / 2;
  return b;
}

}  // namespace lumora
