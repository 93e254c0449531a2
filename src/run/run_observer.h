#pragma once

#include <chrono>
#include <vector>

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
  // The list went on past any real account (MaxListedAnswers): a site that never ends.
  TooManyAnswers,
  OtherLogin,        // the login changed since the rows were fetched: their list was not read
  Certificate,       // the site's certificate failed the checks: nothing more can be read
  InsecureRedirect,  // a page was sent on to a plain http address, which was refused
};

// A page of the list given up after its tries, and why (GBK words, e.g. "HTTP 500").
struct LostPage {
  int pageOffset = 0;
  Text reason;
  // Only this many answers of the page could not be read (its other answers
  // were taken); 0: the whole page was lost.
  int unreadableAnswers = 0;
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

  // The request left, but no whole reply came back (a reset, a reply cut
  // short, a time-out, a stop in flight): the site may have hidden the
  // answer. The row is neither hidden nor failed until the site's list
  // settles it at the end of the run. `kind` says what happened.
  bool unconfirmed = false;
  // The request went out a second time, after the list still held the answer.
  bool resent = false;
  // The site's list could not be read whole at the end of the run, so the
  // row stays unconfirmed.
  bool listUnread = false;
  // The list still held the answer: it is not hidden, and it was not sent
  // again (the run was stopped, or the login had expired).
  bool stillListed = false;
};

// How the end of a hide settled a row that the site's list could tell about.
enum class Settlement {
  Unlisted,      // unconfirmed, and the list no longer holds it: hidden by this run
  HiddenBefore,  // refused as a repeated hide, and the list no longer holds it: hidden earlier
  Resent,        // unconfirmed and still listed: sent once more, judged as any reply
  NotSent,       // unconfirmed and still listed, but not sent again (stop, expired login): failed
  Unsettled,     // the list could not be read whole: the row stays unconfirmed
};

// How the reading of the list that settles a hide's unclear rows went.
struct HideCheck {
  FetchEnd end = FetchEnd::EndMarker;
  int pageOffset = 0;
  std::vector<LostPage> lost;
  int listed = 0;      // answers the site lists
  bool whole = false;  // every page was read: the rows were settled
  int rows = 0;        // rows the list was read for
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
  // Rows left unconfirmed, and rows the site refused as a repeated hide,
  // are settled against the site's list before the run ends: `rows` of them.
  // The list's pages report as a check's do (FetchPage ... FetchPageLost).
  virtual void HideCheckStarted(int /*rows*/) {}
  // A row the list still holds is sent once more (HideRowSettled follows).
  virtual void HideRowResent(int /*row*/) {}
  // A row's earlier outcome is replaced: `hidden`, or `failure` (which may
  // still be unconfirmed).
  virtual void HideRowSettled(int /*row*/, Settlement /*how*/, bool /*hidden*/, const RowFailure& /*failure*/) {}
  virtual void HideCheckEnded(const HideCheck& /*check*/) {}
  // After the run's end steps. `hidden` and `failed` count the rows as they
  // end; unconfirmed rows are in neither.
  virtual void HideEnded(int /*hidden*/, int /*failed*/, bool /*stopped*/) {}

  // A reply (from `host`) tried to set or shadow the login's session cookies
  // and was ignored: the run goes on with the session it started with. Heard
  // at most once a run, at the first report of the run after the attempt and
  // before its end.
  virtual void SessionKept(const Text& /*host*/) {}
};
// nullptr restores the silent default.
// Returns the observer installed before (nullptr: the silent one).
RunObserver* InstallRunObserver(RunObserver* observer);
// The observer installed now (nullptr: the silent one).
RunObserver* InstalledRunObserver();
// What the routines report to: the installed observer, told also of a reply
// that tried to change the session since the run began.
RunObserver& Observer();
