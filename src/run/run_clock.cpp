/*
 * Supplies the time and the stoppable waits of the run's pauses; RunTime gives the installed
 * clock, else a real one made on first use and never freed, and installing swaps atomically.
 */
#include "run/run_clock.h"

#include <atomic>

#include "run/run_control.h"

namespace {
std::atomic<RunClock*> installedClock{nullptr};
}  // namespace

std::chrono::steady_clock::time_point RunClock::Now() {
  return std::chrono::steady_clock::now();
}

bool RunClock::Wait(std::chrono::milliseconds duration) {
  return WaitUnlessStopped(duration);
}

RunClock* InstallRunClock(RunClock* clock) {
  return installedClock.exchange(clock);
}

RunClock* InstalledRunClock() {
  return installedClock.load();
}

RunClock& RunTime() {
  static RunClock* real = new RunClock;
  RunClock* clock = installedClock.load();
  return clock ? *clock : *real;
}
