#pragma once
namespace lumora {

// Something that does I/O for the frame loop (HTTP transfers, probes). The loop
// calls poll() once per tick, on its own thread; whatever the poller has to
// report it posts as loop work, so every report runs in its own turn.
class IoPoller {
 public:
  virtual ~IoPoller() = default;
  // Does whatever I/O is ready, without blocking.
  virtual void poll() = 0;
  // True while transfers are in flight.
  virtual bool busy() const = 0;
  // Blocks up to maxMs until there may be I/O to do (used when the loop waits for work).
  virtual void wait(int maxMs) = 0;
};

}  // namespace lumora
