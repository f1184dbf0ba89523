#pragma once
// Clips: containers with a timeline of numbered, optionally labelled frames.
// Entering a frame removes the placed children whose span ends, creates the
// ones whose span begins (each new clip starts on its own frame 1), then runs
// the frame's script. A move from code does all of this inside the call.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/display_object.h"

namespace lumora {

using Factory = std::function<std::shared_ptr<DisplayObject>()>;

struct Placement {
  std::string name;
  int first = 1;
  int last = 1;
  Factory make;
  bool spans(int frame) const { return frame >= first && frame <= last; }
};

class Timeline {
 public:
  explicit Timeline(int frames = 1) : totalFrames_(frames < 1 ? 1 : frames) {}
  int totalFrames() const { return totalFrames_; }
  void setTotalFrames(int n) { totalFrames_ = n < 1 ? 1 : n; }

  void label(int frame, std::string name);
  void script(int frame, std::function<void()> fn);
  void place(std::string name, int first, int last, Factory make);

  int frameOfLabel(const std::string& name) const;  // 0 when there is no such label
  std::string labelAt(int frame) const;             // the label of this frame or the latest before it
  const std::function<void()>* scriptAt(int frame) const;
  const std::vector<Placement>& placements() const { return placements_; }
  const std::map<std::string, int>& labels() const { return labels_; }

 private:
  int totalFrames_;
  std::map<std::string, int> labels_;
  std::map<int, std::function<void()>> scripts_;
  std::vector<Placement> placements_;
};

class Clip : public Container {
 public:
  explicit Clip(int totalFrames = 1) : timeline_(totalFrames) {}
  const char* kind() const override { return "clip"; }

  Timeline& timeline() { return timeline_; }
  const Timeline& timeline() const { return timeline_; }

  // Enters frame 1; called once, when the clip is placed or loaded.
  void start();
  bool started() const { return current_ > 0; }

  void play() { playing_ = true; }
  void stop() { playing_ = false; }
  void gotoAndStop(int frame);
  void gotoAndStop(const std::string& label);
  void gotoAndPlay(int frame);
  void gotoAndPlay(const std::string& label);
  void nextFrame();
  void prevFrame();

  int currentFrame() const { return current_; }
  int totalFrames() const { return timeline_.totalFrames(); }
  std::string currentLabel() const { return timeline_.labelAt(current_); }
  bool isPlaying() const { return playing_; }

  // One frame tick of a playing clip: on to the next frame, wrapping to frame 1.
  void advance();

 private:
  void move(int frame, bool play);
  bool moveToLabel(const std::string& label, bool play);
  void enter(int frame);
  int placementIndexOf(const DisplayObject& child) const;
  std::size_t insertionIndexFor(int placement) const;

  Timeline timeline_;
  std::vector<std::weak_ptr<DisplayObject>> placed_;
  int current_ = 0;
  bool playing_ = true;
  unsigned moveGeneration_ = 0;
};

}  // namespace lumora
