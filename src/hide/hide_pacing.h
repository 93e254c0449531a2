#pragma once

#include <chrono>

#include "run/run_observer.h"

// How long a hide run waits between two of its requests. The default sends
// them back to back; a paced run waits a fixed interval, or slows down only
// when the site keeps refusing.
struct HidePacing {
  enum class Mode {
    None,      // no pause
    Fixed,     // `interval` between two requests
    AutoSlow,  // no pause while the site confirms; see PaceKeeper
  };
  Mode mode = Mode::None;
  std::chrono::milliseconds interval{0};
};

// The pacing of the next hide runs, for as long as the program runs (any thread).
// Returns the pacing before.
HidePacing SetHidePacing(const HidePacing& pacing);
HidePacing CurrentHidePacing();

// The pause the pacing makes before every request of a run but its first,
// whatever the site answers (zero in the slowing mode, which waits only after refusals).
inline std::chrono::milliseconds PlannedPause(const HidePacing& pacing) {
  return pacing.mode == HidePacing::Mode::Fixed ? pacing.interval : std::chrono::milliseconds(0);
}

// The pauses of one run. In the slowing mode, a third refusal in a row that
// the site answered (time-outs and broken connections do not count, nor do
// they reset the streak) brings a 30 s pause before the next request, each
// further one doubles it up to 10 min, and a confirmed hide ends it.
class PaceKeeper {
 public:
  static constexpr std::chrono::milliseconds kFirstSlowPause{30'000};
  static constexpr std::chrono::milliseconds kLongestSlowPause{600'000};
  static constexpr int kRefusalsBeforeSlowing = 3;

  explicit PaceKeeper(const HidePacing& pacing) : pacing_(pacing) {}
  // The pause before the next request (the first request of a run has none).
  std::chrono::milliseconds PauseBeforeNext() const;
  // The outcome of a request that was sent.
  void Record(bool hidden, const TransferFailure& failure);

 private:
  HidePacing pacing_;
  int refusalsInARow_ = 0;
};
