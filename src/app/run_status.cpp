/*
 * Keeps the status line and stop button under the answer list. At rest the line shows the ticked
 * and total counts and then the last notice; during a run it shows the run's progress, redrawn by
 * a ticker. A run's reports arrive in batches through Take, which replays each one with its own
 * timestamp into the observer callbacks. Those callbacks feed progress_, keep each row's failure
 * or settlement for the status column's tooltip, and switch the strip between its rest and run
 * layouts. RunStarted and RunEnded mark a boundary, which makes Take redraw at once.
 */
#include "app/run_status.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <mutex>

#include "app/run_status_words.h"
#include "hide/hide_pacing.h"
#include "platform/qt/answer_list_view.h"
#include "report/outcome_words.h"
#include "run/run_control.h"
#include "text/fixed_texts.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Where the strip's widgets sit: the line across the window's width, and the
// stop button at its right end while a run goes.
constexpr QRect kLineAtRest(11, 470, 581, 20);
// Leaves 66 pixels (581 - 515) at the right end of the at-rest line for the stop button.
constexpr QRect kLineBesideStop(11, 470, 515, 20);

}  // namespace

RunStatus::RunStatus(QLabel* line, QPushButton* stop, AnswerListModel* rows, QObject* parent)
    : QObject(parent), line_(line), stop_(stop), model_(rows), rows_(rows->Store()) {
  line_->setGeometry(kLineAtRest);
  line_->setTextFormat(Qt::PlainText);
  line_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // kLineBesideStop.right() is 11 + 515 - 1 = 525, so the button starts at 531 and is 592 - 531 =
  // 61 wide. It ends at 591, the at-rest line's last pixel.
  stop_->setGeometry(kLineBesideStop.right() + 6, kLineAtRest.top(), 592 - kLineBesideStop.right() - 6,
                     kLineAtRest.height());
  stop_->hide();
  connect(stop_, &QPushButton::clicked, this, &RunStatus::Stop);

  ticker_.setInterval(kRefreshMs);
  connect(&ticker_, &QTimer::timeout, this, &RunStatus::Refresh);
  // soon_ merges a burst of model signals at rest into one Refresh, half a ticker period later.
  soon_.setSingleShot(true);
  soon_.setInterval(kRefreshMs / 2);
  connect(&soon_, &QTimer::timeout, this, &RunStatus::Refresh);
  // The counts at rest follow the rows as the view hears of them.
  connect(rows, &QAbstractItemModel::modelReset, this, &RunStatus::ScheduleRefresh);
  connect(rows, &QAbstractItemModel::rowsInserted, this, &RunStatus::ScheduleRefresh);
  connect(rows, &QAbstractItemModel::dataChanged, this, &RunStatus::ScheduleRefresh);

  rows->SetToolTipProvider([this](int row, int column) {
    // Column 4 is the status column, the one whose text FailureReason and FailureDetails check.
    if (column != 4) return QString();
    const Text reason = FailureReason(row);
    if (reason.empty()) return QString();
    // The reason may quote the site's reply: markup in it is shown as text.
    const QString text = FromGbk(reason);
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
  });

  // Attached before the first Refresh, so no report sent from here on is lost; the first Refresh
  // shows the rows' counts as they stand.
  AttachRunReports(this);
  Refresh();
}

RunStatus::~RunStatus() {
  // The relay clears only if this is still its receiver, and a queued delivery to a detached
  // receiver returns without touching it.
  DetachRunReports(this);
  if (model_) model_->SetToolTipProvider(nullptr);
}

void RunStatus::Stop() {
  if (!RunActive()) return;
  RequestStop();
  // Makes RunText prefix 正在停止…; the disabled button keeps the request from being sent again.
  stopAsked_ = true;
  if (stop_) stop_->setEnabled(false);
  Refresh();
}

Text RunStatus::FailureReason(int row) const {
  const Text status = rows_->CellText(row, 4);
  // A hidden row has no failure: its reason is how a hide check settled it, when one was recorded.
  if (status == fixed::StatusHidden()) {
    auto settled = settled_.find(row);
    return settled == settled_.end() ? Text() : DescribeSettlement(settled->second);
  }
  auto it = failures_.find(row);
  if (it == failures_.end()) return {};
  // A row can be failed and then changed by a later run without a report here
  // (a fetch replaces it): only a row that still reads as failed has a reason.
  if (status != fixed::StatusHideFailed() && !IsUnconfirmedStatus(status)) return {};
  return DescribeFailure(it->second);
}

// Unlike FailureReason, a hidden row gives nothing here.
Text RunStatus::FailureDetails(int row) const {
  auto it = failures_.find(row);
  if (it == failures_.end()) return {};
  const Text status = rows_->CellText(row, 4);
  if (status != fixed::StatusHideFailed() && !IsUnconfirmedStatus(status)) return {};
  return DescribeFailureInFull(it->second);
}

void RunStatus::ShowNotice(const QString& notice) {
  notice_ = notice;
  Refresh();
}

void RunStatus::UserActed() {
  if (notice_.isEmpty()) return;
  notice_.clear();
  Refresh();
}

void RunStatus::Take(std::vector<TimedEvent>& events) {
  // Reset for each batch, so only a start or end inside this batch forces the immediate redraw.
  boundary_ = false;
  RunObserver& self = *this;
  for (const TimedEvent& event : events) {
    // Each callback sees the time the report was made, not when the GUI thread got it, so waits
    // such as at_ + wait are measured from the run's own clock.
    at_ = event.at;
    event.event(self);
  }
  // A run's start and end show at once; what lies between waits for the ticker.
  if (boundary_) Refresh();
}

void RunStatus::FetchStarted() {
  // The rows are replaced: the old reasons belong to no row any more.
  failures_.clear();
  settled_.clear();
  listGap_.clear();
  // Cleared before listReplaced is emitted, so no old reason is ever shown against the new rows.
  progress_.FetchStarted(at_);
  RunStarted(at_);
  emit listReplaced();
}

void RunStatus::FetchPage(int pageOffset, int rows) {
  progress_.FetchPage(pageOffset, rows);
}

void RunStatus::FetchRequest(int) {
  progress_.FetchRequest(at_);
}

void RunStatus::FetchRetry(int pageOffset, int attempt, milliseconds wait) {
  progress_.FetchRetry(pageOffset, attempt, at_ + wait);
}

void RunStatus::FetchPageLost(const LostPage& lost) {
  progress_.FetchPageLost(lost);
}

void RunStatus::FetchEnded(FetchEnd end, int pageOffset, int rows) {
  progress_.FetchEnded(rows, at_);
  if (!FetchComplete(end, progress_.lostPages())) {
    // listGap_ lasts until the next fetch; HideEnded passes whether it is set, so the hide's
    // outcome can mention the incomplete list.
    listGap_ = FromGbk(DescribeFetchOutcome(end, pageOffset, progress_.lostPages()));
  }
  RunEnded(FetchOutcomeText(end, pageOffset, progress_));
  emit listReplaced();
}

void RunStatus::CheckStarted() {
  progress_.CheckStarted(at_);
  RunStarted(at_);
}

void RunStatus::CheckEnded(FetchEnd end, int pageOffset, int listed, int marked) {
  progress_.FetchEnded(listed, at_);
  RunEnded(FromGbk(DescribeCheckOutcome(end, pageOffset, progress_.lostPages(), listed, marked)));
}

void RunStatus::HideStarted(int ticked) {
  progress_.HideStarted(ticked, at_);
  // The pacing a hide uses is fixed when it starts.
  autoSlow_ = CurrentHidePacing().mode == HidePacing::Mode::AutoSlow;
  progress_.PlanPauses(PlannedPause(CurrentHidePacing()));
  RunStarted(at_);
}

void RunStatus::HideRowStarted(int) {
  progress_.HideRowStarted(at_);
}

void RunStatus::HideRowFinished(int row, bool hidden, const TransferFailure& failure) {
  progress_.HideRowFinished(hidden, at_, hidden ? TransferFailure() : failure);
  // A new attempt drops the row's earlier settlement; a failure, if any, replaces the old record.
  settled_.erase(row);
  if (hidden) {
    failures_.erase(row);
  } else {
    failures_[row] = failure;
  }
}

void RunStatus::HidePause(milliseconds pause) {
  progress_.HidePause(at_ + pause, autoSlow_);
}

void RunStatus::HideCheckStarted(int rows) {
  progress_.HideCheckStarted(rows);
}

void RunStatus::HideRowSettled(int row, Settlement how, bool hidden, const TransferFailure& failure) {
  progress_.HideRowSettled(how, hidden, failure);
  if (hidden) {
    failures_.erase(row);
    settled_[row] = how;
  } else {
    failures_[row] = failure;
  }
}

void RunStatus::HideCheckEnded(const HideCheck& check) {
  progress_.HideCheckEnded(check);
}

void RunStatus::HideEnded(int hidden, int failed, bool stopped) {
  progress_.HideEnded(hidden, failed, at_);
  // Only a hide that stopped because the login expired makes RowsLeftByExpiredLogin give a count.
  hideStoppedByLogin_ = stopped && progress_.loginExpired();
  RunEnded(HideOutcomeText(progress_, stopped, !listGap_.isEmpty()));
}

void RunStatus::SessionKept(const Text& host) {
  sessionKept_ = FromGbk(DescribeSessionKept(host));
}

int RunStatus::RowsLeftByExpiredLogin() const {
  // -1 means no such hide, which is distinct from 0. For example, three ticked rows with one
  // already hidden give 2.
  if (!hideStoppedByLogin_ || progress_.phase() != RunProgress::Phase::Rest) return -1;
  int left = 0;
  const int rows = rows_->RowCount();
  for (int row = 0; row < rows; ++row) {
    if (rows_->RowCheck(row) == 1 && rows_->CellText(row, 4) != fixed::StatusHidden()) ++left;
  }
  return left;
}

void RunStatus::RunStarted(TimePoint) {
  boundary_ = true;
  hideStoppedByLogin_ = false;
  // A stop asked between the click and this report still stands.
  stopAsked_ = StopRequested();
  notice_.clear();
  sessionKept_.clear();
  if (line_) line_->setGeometry(kLineBesideStop);
  if (stop_) {
    stop_->setEnabled(!stopAsked_);
    stop_->show();
    stop_->raise();
  }
  ticker_.start();
}

void RunStatus::RunEnded(const QString& outcome) {
  boundary_ = true;
  stopAsked_ = false;
  ticker_.stop();
  if (stop_) stop_->hide();
  if (line_) line_->setGeometry(kLineAtRest);
  // The outcome becomes the notice, shown after the counts until UserActed or a newer notice
  // replaces it.
  notice_ = outcome;
  if (!sessionKept_.isEmpty()) notice_ += QStringLiteral("  |  ") + sessionKept_;
  sessionKept_.clear();
}

void RunStatus::ScheduleRefresh() {
  // During a run the ticker already redraws, so model signals are ignored then.
  if (progress_.phase() == RunProgress::Phase::Rest && !soon_.isActive()) soon_.start();
}

QString RunStatus::CountsText() const {
  return QStringLiteral("已勾选 %1 / 共 %2 条").arg(rows_->CheckedCount()).arg(rows_->RowCount());
}

QString RunStatus::RunText() const {
  QString text = RunProgressText(progress_, steady_clock::now());
  if (stopAsked_) text = QStringLiteral("正在停止… ") + text;
  return text;
}

QString RunStatus::LineText() const {
  if (progress_.phase() != RunProgress::Phase::Rest) return RunText();
  QString text = CountsText();
  if (!notice_.isEmpty()) text += QStringLiteral("  |  ") + notice_;
  return text;
}

void RunStatus::Refresh() {
  if (!line_) return;
  const QString full = LineText();
  QString shown = full;
  const QFontMetrics metrics = line_->fontMetrics();
  const int width = line_->contentsRect().width();
  // When the text is cut, the tooltip carries the full line; otherwise the tooltip is cleared.
  if (metrics.horizontalAdvance(full) > width) {
    // The end gives way; at rest that is the message, never the counts.
    shown = metrics.elidedText(full, Qt::ElideRight, width);
  }
  line_->setText(shown);
  line_->setToolTip(shown == full ? QString() : full);
}
