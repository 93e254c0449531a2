#include "hide/hide_selected_answers.h"

#include <map>
#include <optional>
#include <vector>

#include "harvest/check_hidden_answers.h"
#include "hide/hide_pacing.h"
#include "http/web_access.h"
#include "net/connection_scope.h"
#include "net/url_parts.h"
#include "platform/site_config.h"
#include "platform/window_services.h"
#include "report/outcome_words.h"
#include "report/reply_judge.h"
#include "run/run_clock.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "selection/selection.h"
#include "text/fixed_texts.h"

namespace {

constexpr Control kList = Control::超级列表框1;

// How one hide request came out.
enum class Verdict {
  Hidden,       // the site itself confirmed it
  Failed,       // not hidden, for the reason given (or never sent)
  Unconfirmed,  // the request left and no whole reply came: the site may have hidden it
};

struct HideReply {
  Verdict verdict = Verdict::Failed;
  TransferFailure failure;
  // The site answered with its refusal, as it answers a repeated hide: the
  // answer may have been hidden before, which the list can tell.
  bool refusal = false;
};

// The reply came from the host the request was sent to: a redirect that
// stayed there is the site's own answer, one that left it is another's.
// Both addresses are read by the transport's one URL parser, so user
// information ("site:x@evil.example" is evil.example) and IPv6 hosts are read
// as the request itself was sent.
bool FromTheSameHost(const Text& finalUrl, const Text& url) {
  return finalUrl.empty() || finalUrl == url || inet::SameHostAndPort(url, finalUrl);
}

// The site may have acted on a request that got no whole reply. A request
// that never left (refused, a failed certificate, no such host, a stop before
// it went) is a plain failure.
bool MayHaveBeenTaken(const TransferOutcome& outcome) {
  using Kind = TransferOutcome::Kind;
  switch (outcome.kind) {
    case Kind::Reset:
    case Kind::TimedOut:
      return true;
    case Kind::Stopped:
    case Kind::Failed:
    case Kind::TooLarge:
      return outcome.requestSent;
    // The site answered the request itself with a redirect to plain http.
    case Kind::InsecureRedirect:
    case Kind::None:
    case Kind::Answered:
    case Kind::Refused:
    case Kind::NameLookup:
    case Kind::Certificate:
      return false;
  }
  return false;
}

// One hide request. Hidden only from a whole 2xx reply of the site's own
// host that is the exact success text: a reply cut short, or one from
// another host, confirms nothing.
HideReply HideAnswer(const Text& answerId, const Text& checkCode) {
  // Sent as it stands: no URL-encoding, the "+" is a literal plus sign.
  WebAccessParams params;
  params.method = kMethodPost;
  params.postData = fixed::HideBodyPrefix() + answerId + fixed::HideBodySeparator() + checkCode;
  TransferOutcome outcome;
  params.outcome = &outcome;
  Text url = HideEndpointUrl();
  const Text reply = TextOf(WebAccess(url, params));
  HideReply result;
  const bool whole = outcome.kind == TransferOutcome::Kind::Answered;
  const bool fromSite =
      whole && outcome.status >= 200 && outcome.status < 300 && FromTheSameHost(outcome.finalUrl, url);
  if (fromSite && reply == fixed::HideSuccessReply()) {
    result.verdict = Verdict::Hidden;
    return result;
  }
  result.failure = FailureOf(outcome, reply, url);
  if (whole) {
    result.refusal =
        fromSite && result.failure.kind == TransferFailure::Kind::Reply && !HideRefusalNumber(reply).empty();
    return result;
  }
  if (MayHaveBeenTaken(outcome)) {
    result.verdict = Verdict::Unconfirmed;
    result.failure.unconfirmed = true;
    // Headers came: the reply broke off part way.
    result.failure.status = outcome.status;
  }
  return result;
}

// The counts a run reports at its end.
struct Tally {
  int hidden = 0;
  int failed = 0;
  int unconfirmed = 0;
};

// A row the list will settle: one whose hide is unconfirmed, or one the site
// refused as it refuses a repeated hide.
struct Unsettled {
  int row = 0;
  Text answerId;
  Text checkCode;
  TransferFailure failure;
  bool refusal = false;
};

void ShowProgress() {
  SetCaption(Control::分组框1, fixed::GroupCaptionPrefix() + DecimalText(GetProgressPosition(Control::进度条1)) + "/" +
                                   DecimalText(SelectionCount.load()) + ")");
}

void MarkHidden(int row) {
  ListSetCellText(kList, row, 4, fixed::StatusHidden());
  SetProgressPosition(Control::进度条1, GetProgressPosition(Control::进度条1) + 1);
}

// The rows the run could not be sure of, held against the site's list (read
// as 核对是否已隐藏 reads it, under the same stop): a row the list no longer
// holds is hidden; an unconfirmed row it still holds was never taken and is
// sent once more, on a new connection, and judged as any reply. Without the
// whole list nothing is marked.
void SettleAgainstTheList(std::vector<Unsettled>& rows, Tally& tally, PaceKeeper& pace,
                          const std::optional<TransferFailure>& loginExpired) {
  Observer().HideCheckStarted(static_cast<int>(rows.size()));
  const ListedAnswers list = ReadListedAnswers();
  HideCheck check;
  check.end = list.end;
  check.pageOffset = list.pageOffset;
  check.lost = list.lost;
  check.listed = static_cast<int>(list.ids.size());
  check.whole = list.whole;
  check.rows = static_cast<int>(rows.size());
  if (!list.whole) {
    for (Unsettled& unsettled : rows) {
      if (!unsettled.failure.unconfirmed) continue;
      unsettled.failure.listUnread = true;
      Observer().HideRowSettled(unsettled.row, Settlement::Unsettled, false, unsettled.failure);
    }
    Observer().HideCheckEnded(check);
    return;
  }

  // A run stopped by the login page sends nothing more: each request would meet it again.
  std::optional<TransferFailure> noMoreSending = loginExpired;
  std::map<Text, HideReply> resentById;
  for (Unsettled& unsettled : rows) {
    const int row = unsettled.row;
    if (list.ids.count(unsettled.answerId) == 0) {
      if (unsettled.refusal) {
        // Hidden before, by another run or another program: this run's bar does not count it.
        ListSetCellText(kList, row, 4, fixed::StatusHidden());
        --tally.failed;
        ++tally.hidden;
        Observer().HideRowSettled(row, Settlement::HiddenBefore, true, unsettled.failure);
      } else {
        MarkHidden(row);
        ShowProgress();
        --tally.unconfirmed;
        ++tally.hidden;
        Observer().HideRowSettled(row, Settlement::Unlisted, true, {});
      }
      continue;
    }
    // Still listed after a refusal: the refusal stands.
    if (unsettled.refusal) continue;
    if (!noMoreSending && StopRequested()) {
      noMoreSending = TransferFailure();
      noMoreSending->kind = TransferFailure::Kind::Stopped;
    }
    if (!noMoreSending) {
      const auto pause = pace.PauseBeforeNext();
      if (pause.count() > 0) {
        Observer().HidePause(pause);
        if (!RunTime().Wait(pause)) {
          noMoreSending = TransferFailure();
          noMoreSending->kind = TransferFailure::Kind::Stopped;
        }
      }
    }
    --tally.unconfirmed;
    // Unticked since: the user no longer asks for it, and the list says it
    // was not hidden.
    if (!noMoreSending && ListGetRowCheck(kList, row) != 1) {
      TransferFailure failure = unsettled.failure;
      failure.stillListed = true;
      ListSetCellText(kList, row, 4, fixed::StatusHideFailed());
      ++tally.failed;
      Observer().HideRowSettled(row, Settlement::NotSent, false, failure);
      continue;
    }
    if (noMoreSending) {
      // The list says it was not hidden; it is not sent again.
      TransferFailure failure = *noMoreSending;
      failure.stillListed = true;
      ListSetCellText(kList, row, 4, fixed::StatusHideFailed());
      ++tally.failed;
      Observer().HideRowSettled(row, Settlement::NotSent, false, failure);
      continue;
    }
    Observer().HideRowResent(row);
    // An answer listed on two rows is sent again once; the second row takes
    // the first one's outcome.
    const auto sentBefore = resentById.find(unsettled.answerId);
    HideReply again;
    if (sentBefore != resentById.end()) {
      again = sentBefore->second;
    } else {
      // Outside the run's connection scope: a connection of its own, closed after it.
      again = HideAnswer(unsettled.answerId, unsettled.checkCode);
      pace.Record(again.verdict == Verdict::Hidden, again.failure);
      again.failure.resent = true;
      resentById.emplace(unsettled.answerId, again);
    }
    switch (again.verdict) {
      case Verdict::Hidden:
        MarkHidden(row);
        ++tally.hidden;
        break;
      case Verdict::Failed:
        ListSetCellText(kList, row, 4, fixed::StatusHideFailed());
        ++tally.failed;
        break;
      case Verdict::Unconfirmed:
        ListSetCellText(kList, row, 4, UnconfirmedStatus(again.failure));
        ++tally.unconfirmed;
        break;
    }
    ShowProgress();
    Observer().HideRowSettled(row, Settlement::Resent, again.verdict == Verdict::Hidden, again.failure);
    if (again.failure.kind == TransferFailure::Kind::LoginPage) noMoreSending = again.failure;
  }
  Observer().HideCheckEnded(check);
}

}  // namespace

void HideSelectedAnswers() {
  // The hides go over one kept connection (requests made on this thread; a
  // window thread hands each to a worker, which opens its own). It ends with
  // the last row: a row sent again at the end goes on a new connection.
  std::optional<inet::ConnectionScope> connection(std::in_place);
  SetEnabled(Control::按钮隐藏选中回答记录, false);
  SetEnabled(Control::按钮获取所有回答记录, false);
  SetCaption(Control::按钮隐藏选中回答记录, fixed::HideBusyCaption());
  // The position is left where an earlier run put it.
  const int ticked = SelectionCount.load();
  SetProgressMaximum(Control::进度条1, ticked);
  Observer().HideStarted(ticked);

  PaceKeeper pace(CurrentHidePacing());
  // A request went out since the last pause: the next one may have to wait.
  bool owePause = false;
  bool stopped = false;
  std::optional<TransferFailure> loginExpired;
  Tally tally;
  std::vector<Unsettled> unsettled;
  // Not a slip: the count is read a second time when there are rows, and the
  // second read bounds the loop, as the routine has always done. The two agree
  // unless the list changed in between, which nothing does while a run holds
  // both buttons.
  int n = ListRowCount(kList);
  if (n > 0) n = ListRowCount(kList);
  for (int row = 0; row < n; ++row) {
    if (StopRequested()) {
      stopped = true;
      break;
    }
    // Read when the row is reached: ticks may change while the run goes on.
    if (ListGetRowCheck(kList, row) != 1) continue;
    ListEnsureVisible(kList, row);
    Observer().HideRowStarted(row);
    const Text answerId = ListGetCellText(kList, row, 2);
    const Text checkCode = ListGetCellText(kList, row, 3);
    if (answerId.empty() || checkCode.empty()) {
      ListSetCellText(kList, row, 4, fixed::StatusHideFailed());
      ++tally.failed;
      TransferFailure missing;
      missing.kind = TransferFailure::Kind::MissingIdOrCode;
      Observer().HideRowFinished(row, false, missing);
      continue;
    }
    if (owePause) {
      const auto pause = pace.PauseBeforeNext();
      if (pause.count() > 0) {
        Observer().HidePause(pause);
        if (!RunTime().Wait(pause)) {
          stopped = true;
          break;
        }
        owePause = false;
        // The user may have taken the tick away while the run waited.
        if (ListGetRowCheck(kList, row) != 1) continue;
      }
    }
    owePause = true;
    HideReply reply = HideAnswer(answerId, checkCode);
    TransferFailure& failure = reply.failure;
    const bool ok = reply.verdict == Verdict::Hidden;
    pace.Record(ok, failure);
    switch (reply.verdict) {
      case Verdict::Hidden:
        ListSetCellText(kList, row, 4, fixed::StatusHidden());
        SetProgressPosition(Control::进度条1, GetProgressPosition(Control::进度条1) + 1);
        ++tally.hidden;
        break;
      case Verdict::Failed:
        failure.confirmedBefore = ListGetCellText(kList, row, 4) == fixed::StatusHidden();
        ListSetCellText(kList, row, 4, fixed::StatusHideFailed());
        ++tally.failed;
        if (failure.kind == TransferFailure::Kind::Stopped) stopped = true;
        if (reply.refusal) unsettled.push_back({row, answerId, checkCode, failure, true});
        break;
      case Verdict::Unconfirmed:
        ListSetCellText(kList, row, 4, UnconfirmedStatus(failure));
        ++tally.unconfirmed;
        if (failure.kind == TransferFailure::Kind::Stopped) stopped = true;
        unsettled.push_back({row, answerId, checkCode, failure, false});
        break;
    }
    ShowProgress();
    Observer().HideRowFinished(row, ok, failure);
    // Without a login every further request meets the login page too: the run stops as a stop does.
    if (failure.kind == TransferFailure::Kind::LoginPage) {
      stopped = true;
      loginExpired = failure;
      break;
    }
  }

  connection.reset();
  if (!unsettled.empty()) {
    SettleAgainstTheList(unsettled, tally, pace, loginExpired);
    // A stop while the list was read ends the run as stopped too.
    if (StopRequested()) stopped = true;
  }

  SetEnabled(Control::按钮隐藏选中回答记录, true);
  SetEnabled(Control::按钮获取所有回答记录, true);
  SetCaption(Control::按钮隐藏选中回答记录, fixed::HideCaption());
  SelectionCount = 0;
  Observer().HideEnded(tally.hidden, tally.failed, stopped);
}
