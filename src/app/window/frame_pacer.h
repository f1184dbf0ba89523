#pragma once
// Real-time pacing of the frame loop: one tick every 1/fps seconds. When the
// loop falls far behind (the window was dragged, the machine slept) it goes
// on from now instead of running the lost frames in a burst.
#include <chrono>

namespace lumora {

class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  FramePacer(int fps, Clock::time_point start)
      : period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / (fps < 1 ? 1 : fps)))),
        next_(start) {}

  // How long until the next tick is due; zero when it is due now.
  Clock::duration untilNext(Clock::time_point now) const {
    return now >= next_ ? Clock::duration::zero() : next_ - now;
  }
  bool due(Clock::time_point now) const { return now >= next_; }

  // One tick has run at `now`.
  void ticked(Clock::time_point now) {
    next_ += period_;
    if (now - next_ > MaxLag * period_) next_ = now + period_;
  }
  Clock::duration period() const { return period_; }

 private:
  static constexpr int MaxLag = 5;  // frames
  Clock::duration period_;
  Clock::time_point next_;
};

}  // namespace lumora
