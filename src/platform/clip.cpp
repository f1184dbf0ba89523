/*
 * Moves a clip through its frames and keeps its children in step with them. The Timeline holds
 * labels, scripts and placements; each change of frame goes through enter, which removes children
 * whose span is over, makes those that begin and then runs the frame's script. Frames count from
 * 1, and 0 stands for a clip not yet started or a label not found.
 */
#include "platform/clip.h"

#include <algorithm>

#include "platform/runtime.h"

namespace lumora {

void Timeline::label(int frame, std::string name) { labels_[std::move(name)] = frame; }

void Timeline::script(int frame, std::function<void()> fn) { scripts_[frame] = std::move(fn); }

void Timeline::place(std::string name, int first, int last, Factory make) {
  placements_.push_back(Placement{std::move(name), first, last, std::move(make)});
}

int Timeline::frameOfLabel(const std::string& name) const {
  auto it = labels_.find(name);
  return it == labels_.end() ? 0 : it->second;
}

// With labels at frames 1 and 5, frame 4 gives the first; a frame before any label gives an empty
// text.
std::string Timeline::labelAt(int frame) const {
  std::string best;
  int bestFrame = 0;
  for (const auto& [n, f] : labels_)
    if (f <= frame && f > bestFrame) { best = n; bestFrame = f; }
  return best;
}

const std::function<void()>* Timeline::scriptAt(int frame) const {
  auto it = scripts_.find(frame);
  return it == scripts_.end() ? nullptr : &it->second;
}

void Clip::start() {
  if (current_ > 0) return;
  playing_ = true;
  move(1, true);
}

void Clip::gotoAndStop(int frame) { move(frame, false); }
void Clip::gotoAndPlay(int frame) { move(frame, true); }
void Clip::gotoAndStop(const std::string& label) { moveToLabel(label, false); }
void Clip::gotoAndPlay(const std::string& label) { moveToLabel(label, true); }

bool Clip::moveToLabel(const std::string& label, bool play) {
  int f = timeline_.frameOfLabel(label);
  if (f == 0) {
    Runtime::current().diag("clip '" + name + "': no frame labelled '" + label + "'");
    return false;
  }
  move(f, play);
  return true;
}

void Clip::nextFrame() {
  playing_ = false;
  if (current_ < totalFrames()) move(current_ + 1, false);
}

void Clip::prevFrame() {
  playing_ = false;
  if (current_ > 1) move(current_ - 1, false);
}

void Clip::advance() {
  if (!playing_ || current_ == 0) return;
  // In a clip of 5 frames, 5 % 5 + 1 leads back to 1; a one-frame clip gets 1 again and does not
  // rerun its script.
  int next = current_ % totalFrames() + 1;
  if (next != current_) move(next, true);
}

void Clip::move(int frame, bool play) {
  frame = std::clamp(frame, 1, totalFrames());
  // Set before enter, so that a stop() in the frame's script has the last word.
  playing_ = play;
  enter(frame);
}

int Clip::placementIndexOf(const DisplayObject& child) const {
  for (std::size_t i = 0; i < placed_.size(); ++i)
    if (placed_[i].lock().get() == &child) return static_cast<int>(i);
  return -1;
}

// Placed children keep the order of their placements, below anything added from code.
std::size_t Clip::insertionIndexFor(int placement) const {
  const auto& kids = children();
  for (std::size_t i = 0; i < kids.size(); ++i) {
    int p = placementIndexOf(*kids[i]);
    // With placements 0 and 2 present, placement 1 goes in before 2; a child added from code has
    // index -1 and also ends the search.
    if (p < 0 || p > placement) return i;
  }
  return kids.size();
}

void Clip::enter(int frame) {
  auto keepAlive = weak_from_this().lock();  // a script may drop the last owner of this clip
  unsigned generation = ++moveGeneration_;
  int old = current_;
  current_ = frame;
  const auto& ps = timeline_.placements();
  placed_.resize(ps.size());
  // Entering the same frame again leaves the children alone and only reruns the script.
  if (old != frame) {
    for (std::size_t i = 0; i < ps.size(); ++i) {
      auto child = placed_[i].lock();
      if (child && !ps[i].spans(frame)) {
        if (child->parent() == this) removeChild(*child);
        placed_[i].reset();
      }
    }
    for (std::size_t i = 0; i < ps.size(); ++i) {
      if (!ps[i].spans(frame)) continue;
      // A living child whose span covers both frames is kept with its state, not made anew.
      bool stays = old > 0 && ps[i].spans(old) && !placed_[i].expired();
      if (stays) continue;
      auto child = ps[i].make ? ps[i].make() : nullptr;
      if (!child) continue;
      child->name = ps[i].name;
      addChildAt(child, insertionIndexFor(static_cast<int>(i)));
      // Recorded before start(), so that a move set off by the child's first script can find the
      // child and remove it.
      placed_[i] = child;
      if (auto* c = dynamic_cast<Clip*>(child.get())) c->start();
      if (moveGeneration_ != generation) return;  // a nested move took this clip elsewhere
    }
  }
  if (const auto* script = timeline_.scriptAt(frame)) (*script)();
}

}  // namespace lumora
