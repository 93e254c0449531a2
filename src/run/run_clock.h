#pragma once

#include <chrono>

// The clock of the pauses between requests. Tests install one that does not
// sleep.
class RunClock {
 public:
  virtual ~RunClock() = default;
  virtual std::chrono::steady_clock::time_point Now();
  // Waits for `duration` unless a stop comes first; false when stopped.
  virtual bool Wait(std::chrono::milliseconds duration);
};
// nullptr restores the real clock.
// Returns the clock installed before (nullptr: the real one).
RunClock* InstallRunClock(RunClock* clock);
// The clock installed now (nullptr: the real one).
RunClock* InstalledRunClock();
RunClock& RunTime();
