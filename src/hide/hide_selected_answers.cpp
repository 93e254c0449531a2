#include "hide/hide_selected_answers.h"

#include "hide/hide_pacing.h"
#include "http/web_access.h"
#include "net/connection_scope.h"
#include "platform/site_config.h"
#include "platform/window_services.h"
#include "report/outcome_words.h"
#include "run/run_clock.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "selection/selection.h"
#include "text/fixed_texts.h"

namespace {

constexpr Control kList = Control::超级列表框1;

// One hide request; true only when the site answered with the exact success
// text. Otherwise `failure` says why.
bool HideAnswer(const Text& answerId, const Text& checkCode, RowFailure& failure) {
  // Sent as it stands: no URL-encoding, the "+" is a literal plus sign.
  WebAccessParams params;
  params.method = kMethodPost;
  params.postData = fixed::HideBodyPrefix() + answerId + fixed::HideBodySeparator() + checkCode;
  TransferOutcome outcome;
  params.outcome = &outcome;
  Text url = HideEndpointUrl();
  const Text reply = TextOf(WebAccess(url, params));
  if (reply == fixed::HideSuccessReply()) return true;
  failure = FailureOf(outcome, reply, url);
  return false;
}

}  // namespace

void HideSelectedAnswers() {
  // The hides go over one kept connection (requests made on this thread; a
  // window thread hands each to a worker, which opens its own).
  const inet::ConnectionScope connection;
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
  int hidden = 0;
  int failed = 0;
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
      ++failed;
      RowFailure missing;
      missing.kind = RowFailure::Kind::MissingIdOrCode;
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
    RowFailure failure;
    const bool ok = HideAnswer(answerId, checkCode, failure);
    pace.Record(ok, failure);
    if (ok) {
      ListSetCellText(kList, row, 4, fixed::StatusHidden());
      SetProgressPosition(Control::进度条1, GetProgressPosition(Control::进度条1) + 1);
      ++hidden;
    } else {
      failure.confirmedBefore = ListGetCellText(kList, row, 4) == fixed::StatusHidden();
      ListSetCellText(kList, row, 4, fixed::StatusHideFailed());
      ++failed;
      if (failure.kind == RowFailure::Kind::Stopped) stopped = true;
    }
    SetCaption(Control::分组框1, fixed::GroupCaptionPrefix() + DecimalText(GetProgressPosition(Control::进度条1)) +
                                     "/" + DecimalText(SelectionCount.load()) + ")");
    Observer().HideRowFinished(row, ok, failure);
    // Without a login every further request meets the login page too: the run stops as a stop does.
    if (failure.kind == RowFailure::Kind::LoginPage) {
      stopped = true;
      break;
    }
  }

  SetEnabled(Control::按钮隐藏选中回答记录, true);
  SetEnabled(Control::按钮获取所有回答记录, true);
  SetCaption(Control::按钮隐藏选中回答记录, fixed::HideCaption());
  SelectionCount = 0;
  Observer().HideEnded(hidden, failed, stopped);
}
