#pragma once

#include <chrono>

#include "text/gbk_text.h"

// What a run reports as it goes, to whoever listens: the window's status
// line, the terminal's lines. The routines call it; the default hears nothing.

// Why a fetch ended.
enum class FetchEnd {
  EndMarker,     // the site said there are no more answers: the list is complete
  Unreachable,   // a page brought nothing back, three tries in a row
  NoAnswers,     // page after page without answers (not logged in, or the pages changed)
  RepeatedPage,  // the site served the same answers again
  Stopped,       // the user stopped it
  OffsetLimit,   // the page offset would overflow
  NotLoggedIn,   // a page request ended on the login page: no valid session
};

// A page of the list given up after its tries, and why (GBK words, e.g. "HTTP 500").
struct LostPage {
  int pageOffset = 0;
  Text reason;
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
    LoginPage,        // the reply is the site's login page (at `address`): the login has expired
    Reply,            // the site answered `status` with `reply`, not the confirmation
    Stopped,          // cut off by a stop: the site may or may not have hidden it
    MissingIdOrCode,  // the row has no answer id or no check code: nothing was sent
    Certificate,      // `address` (a host) showed a certificate that failed the checks: nothing was sent
    NoReply,          // the transfer failed in some other way
  };
  Kind kind = Kind::None;
  double seconds = 0;
  long status = 0;
  Text address;
  Text reply;  // the site's reply, GBK, as much as kKeptReplyBytes of it
  // The row read as hidden before this run: the site had already confirmed it.
  bool confirmedBefore = false;
  static constexpr size_t kKeptReplyBytes = 64 * 1024;
};

// Hears a run as it goes. Called on the run's own thread; an implementation
// that shows something hands it to its own thread.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void FetchStarted() {}
  // Before the first request for the page at `pageOffset`; `rows` appended so far.
  virtual void FetchPage(int /*pageOffset*/, int /*rows*/) {}
  // Each request for a page, tries included, as it is sent.
  virtual void FetchRequest(int /*pageOffset*/) {}
  // The page held neither the end marker nor its answers; asked again after `wait` (attempt 2 or 3).
  virtual void FetchRetry(int /*pageOffset*/, int /*attempt*/, std::chrono::milliseconds /*wait*/) {}
  // The page was given up; the run goes on with the next one, and the list is incomplete.
  virtual void FetchPageLost(const LostPage& /*lost*/) {}
  // After the run's end steps.
  virtual void FetchEnded(FetchEnd /*end*/, int /*pageOffset*/, int /*rows*/) {}

  // A check pages through the list as a fetch does (FetchPage, FetchRequest,
  // FetchRetry, FetchPageLost report its pages) and touches no row until its end.
  virtual void CheckStarted() {}
  // After its end steps: `listed` answers seen on the site, `marked` rows
  // marked as no longer listed (none unless the check went through every page).
  virtual void CheckEnded(FetchEnd /*end*/, int /*pageOffset*/, int /*listed*/, int /*marked*/) {}

  // `ticked` rows are ticked at the start.
  virtual void HideStarted(int /*ticked*/) {}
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
// Returns the observer installed before (nullptr: the silent one).
RunObserver* InstallRunObserver(RunObserver* observer);
// The observer installed now (nullptr: the silent one).
RunObserver* InstalledRunObserver();
RunObserver& Observer();
