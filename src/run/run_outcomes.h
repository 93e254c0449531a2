#pragma once

#include <cstddef>
#include <vector>

#include "text/gbk_text.h"

// How the parts of a run ended: a fetch, a page, a request, a row's hide and
// the list read that settles it. The routines fill them, RunObserver carries
// them, and the front ends word them.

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

// Why a request did not bring the reply it was sent for: a ticked row that
// was not hidden, or (through the page reader's words) a page of the list
// that was lost. The fields after `reply` are a hide's.
struct TransferFailure {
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
