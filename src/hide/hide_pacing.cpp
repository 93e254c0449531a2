/*
 * Keeps the program-wide hide pacing behind a mutex, so any thread can swap or read it whole. It
 * also turns a run's pacing and its streak of answered refusals into the next pause: Record
 * updates the streak that PauseBeforeNext reads.
 */
#include "hide/hide_pacing.h"

#include <mutex>
#include <utility>

namespace {

std::mutex pacingMutex;
HidePacing pacing;

}  // namespace

HidePacing SetHidePacing(const HidePacing& value) {
  std::lock_guard lock(pacingMutex);
  // Swapped under the lock, so the caller gets the exact value it replaced.
  return std::exchange(pacing, value);
}

HidePacing CurrentHidePacing() {
  std::lock_guard lock(pacingMutex);
  return pacing;
}

std::chrono::milliseconds PaceKeeper::PauseBeforeNext() const {
  switch (pacing_.mode) {
    case HidePacing::Mode::None:
      return std::chrono::milliseconds(0);
    case HidePacing::Mode::Fixed:
      return pacing_.interval;
    case HidePacing::Mode::AutoSlow:
      break;
  }
  if (refusalsInARow_ < kRefusalsBeforeSlowing) return std::chrono::milliseconds(0);
  auto pause = kFirstSlowPause;
  // With 3 refusals the pause is 30 s, with 4 it is 60 s; with 8 it doubles 30→960 s, and the next
  // line caps that at 600 s.
  for (int i = kRefusalsBeforeSlowing; i < refusalsInARow_ && pause < kLongestSlowPause; ++i) pause *= 2;
  return pause < kLongestSlowPause ? pause : kLongestSlowPause;
}

void PaceKeeper::Record(bool hidden, const TransferFailure& failure) {
  // Failures other than an answered refusal leave the streak as it was.
  if (hidden) {
    refusalsInARow_ = 0;
  } else if (failure.kind == TransferFailure::Kind::Reply || failure.kind == TransferFailure::Kind::Redirected) {
    // The site answered and said no: it may be pushing back.
    ++refusalsInARow_;
  }
}
