#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "net/inet.h"

// The run layer: what the long runs (a fetch, a hide, a check of what the
// hides left) share with the front ends beyond the window's controls: one run at a time, a stop that cuts the request
// in flight, a clock for the pauses between requests, and an observer that hears how a run goes. Every piece has a
// do-nothing default, so the routines run the same with no front end listening.

enum class RunKind { Fetch, Hide, Check };

// --- One run at a time -------------------------------------------------------
// True when no run was going: the caller now holds the run for `kind` (and a
// fresh stop flag) and calls EndRun when the routine has returned. False: a
// run is going and nothing may start.
bool TryBeginRun(RunKind kind);
void EndRun();
bool RunActive();
// The kind of the run going now; nothing when none is.
std::optional<RunKind> CurrentRun();

// --- Stop --------------------------------------------------------------------
// Any thread. Cancels the transfer in flight at once; the routine asks for no
// further page or row and does its normal end steps.
void RequestStop();
bool StopRequested();
// A new run starts with no stop asked (TryBeginRun and EndRun do this).
void ClearStop();

// Ties the transport's own transfers (the simple GET) to the stop, through
// the inet::StopLink of this layer: a stop then cuts them in a run and outside
// one alike. Each program calls it once at start-up. Returns the link before.
inet::StopLink* LinkStopToTransport();

// Ties a transfer's cancellation to the stop for as long as the guard lives.
// A stop asked before the guard exists cancels the transfer at once.
class StopGuard {
 public:
  explicit StopGuard(std::shared_ptr<inet::Cancellation> cancel);
  ~StopGuard();
  StopGuard(const StopGuard&) = delete;
  StopGuard& operator=(const StopGuard&) = delete;

 private:
  std::shared_ptr<inet::Cancellation> cancel_;
};

// Waits for `duration` unless a stop comes first (or has come); false when stopped.
bool WaitUnlessStopped(std::chrono::milliseconds duration);
