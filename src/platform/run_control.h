#pragma once

#include <chrono>
#include <memory>

#include "text/gbk_text.h"

namespace inet {
class Cancellation;
}

// What the two long runs (a fetch, a hide) share with the front ends beyond
// the window's controls: one run at a time, a stop that cuts the request in
// flight, a clock for the pauses between requests, and an observer that hears
// how a run goes. Every piece has a do-nothing default, so the routines run
// the same with no front end listening.

enum class RunKind { Fetch, Hide };

// --- One run at a time -------------------------------------------------------
// True when no run was going: the caller now holds the run (and a fresh stop
// flag) and calls EndRun when the routine has returned. False: a run is going
// and nothing may start.
bool TryBeginRun(RunKind kind);
void EndRun();
bool RunActive();

// --- Stop --------------------------------------------------------------------
// Any thread. Cancels the transfer in flight at once; the routine asks for no
// further page or row and does its normal end steps.
void RequestStop();
bool StopRequested();
// A new run starts with no stop asked (TryBeginRun and EndRun do this).
void ClearStop();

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

// --- Time --------------------------------------------------------------------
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
void InstallRunClock(RunClock* clock);
RunClock& RunTime();

// --- What a run reports --------------------------------------------------------

// Why a fetch ended.
enum class FetchEnd {
  EndMarker,     // the site said there are no more answers: the list is complete
  Unreachable,   // a page brought nothing back, three tries in a row
  NoAnswers,     // page after page without answers (not logged in, or the pages changed)
  RepeatedPage,  // the site served the same answers again
  Stopped,       // the user stopped it
  OffsetLimit,   // the page offset would overflow
};

// Why one ticked row was not hidden.
struct RowFailure {
  enum class Kind {
    None,             // hidden
    TimedOut,         // no answer within `seconds`
    Refused,          // connection refused
    Reset,            // connection reset
    NameLookup,       // host name not found
    Redirected,       // sent on to `address` (a sign that the login has expired)
    Reply,            // the site answered `status` with `reply`, not the confirmation
    Stopped,          // cut off by a stop: the site may or may not have hidden it
    MissingIdOrCode,  // the row has no answer id or no check code: nothing was sent
    NoReply,          // the transfer failed in some other way
  };
  Kind kind = Kind::None;
  double seconds = 0;
  long status = 0;
  Text address;
  Text reply;  // the start of the site's reply, GBK, at most 120 characters
};

// The reason in words (GBK), one line: for a tooltip, the export, the terminal.
Text DescribeFailure(const RowFailure& failure);
// The status line's words for a fetch's end (GBK).
Text DescribeFetchEnd(FetchEnd end, int pageOffset);

// Hears a run as it goes. Called on the run's own thread; an implementation
// that shows something hands it to its own thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void FetchStarted() {}
  // Before the first request for the page at `pageOffset`; `rows` appended so far.
  virtual void FetchPage(int /*pageOffset*/, int /*rows*/) {}
  // The page brought nothing back; asked again after `wait` (attempt 2 or 3).
  virtual void FetchRetry(int /*pageOffset*/, int /*attempt*/, std::chrono::milliseconds /*wait*/) {}
  // After the run's end steps.
  virtual void FetchEnded(FetchEnd /*end*/, int /*pageOffset*/, int /*rows*/) {}

  virtual void HideStarted() {}
  // A ticked row is reached.
  virtual void HideRowStarted(int /*row*/) {}
  // Its outcome has been written into the row.
  virtual void HideRowFinished(int /*row*/, bool /*hidden*/, const RowFailure& /*failure*/) {}
  // The run waits this long before its next request (paced mode).
  virtual void HidePause(std::chrono::milliseconds /*pause*/) {}
  // After the run's end steps.
  virtual void HideEnded(int /*hidden*/, int /*failed*/, bool /*stopped*/) {}
};
// nullptr restores the silent default.
void InstallRunObserver(RunObserver* observer);
RunObserver& Observer();
