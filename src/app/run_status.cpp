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
constexpr QRect kLineBesideStop(11, 470, 515, 20);

}  // namespace

RunStatus::RunStatus(QLabel* line, QPushButton* stop, AnswerListModel* rows, QObject* parent)
    : QObject(parent), line_(line), stop_(stop), model_(rows), rows_(rows->Store()) {
  line_->setGeometry(kLineAtRest);
  line_->setTextFormat(Qt::PlainText);
  line_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  stop_->setGeometry(kLineBesideStop.right() + 6, kLineAtRest.top(), 592 - kLineBesideStop.right() - 6,
                     kLineAtRest.height());
  stop_->hide();
  connect(stop_, &QPushButton::clicked, this, &RunStatus::Stop);

  ticker_.setInterval(kRefreshMs);
  connect(&ticker_, &QTimer::timeout, this, &RunStatus::Refresh);
  soon_.setSingleShot(true);
  soon_.setInterval(kRefreshMs / 2);
  connect(&soon_, &QTimer::timeout, this, &RunStatus::Refresh);
  // The counts at rest follow the rows as the view hears of them.
  connect(rows, &QAbstractItemModel::modelReset, this, &RunStatus::ScheduleRefresh);
  connect(rows, &QAbstractItemModel::rowsInserted, this, &RunStatus::ScheduleRefresh);
  connect(rows, &QAbstractItemModel::dataChanged, this, &RunStatus::ScheduleRefresh);

  rows->SetToolTipProvider([this](int row, int column) {
    if (column != 4) return QString();
    const Text reason = FailureReason(row);
    if (reason.empty()) return QString();
    // The reason may quote the site's reply: markup in it is shown as text.
    const QString text = FromGbk(reason);
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
  });

  AttachRunReports(this);
  Refresh();
}

RunStatus::~RunStatus() {
  DetachRunReports(this);
  if (model_) model_->SetToolTipProvider(nullptr);
}

void RunStatus::Stop() {
  if (!RunActive()) return;
  RequestStop();
  stopAsked_ = true;
  if (stop_) stop_->setEnabled(false);
  Refresh();
}

Text RunStatus::FailureReason(int row) const {
  const Text status = rows_->CellText(row, 4);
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

void RunStatus::Take(std::vector<Report>& reports) {
  for (const Report& report : reports) Apply(report);
  // A run's start and end show at once; what lies between waits for the ticker.
  const bool boundary = std::any_of(reports.begin(), reports.end(), [](const Report& r) {
    return r.kind == Report::Kind::FetchStarted || r.kind == Report::Kind::FetchEnded ||
           r.kind == Report::Kind::CheckStarted || r.kind == Report::Kind::CheckEnded ||
           r.kind == Report::Kind::HideStarted || r.kind == Report::Kind::HideEnded;
  });
  if (boundary) Refresh();
}

void RunStatus::Apply(const Report& r) {
  using Kind = Report::Kind;
  switch (r.kind) {
    case Kind::FetchStarted:
      // The rows are replaced: the old reasons belong to no row any more.
      failures_.clear();
      settled_.clear();
      listGap_.clear();
      progress_.FetchStarted(r.at);
      RunStarted(r.at);
      emit listReplaced();
      break;
    case Kind::FetchPage:
      progress_.FetchPage(r.pageOffset, r.rows);
      break;
    case Kind::FetchRetry:
      progress_.FetchRetry(r.pageOffset, r.attempt, r.at + r.wait);
      break;
    case Kind::FetchRequest:
      progress_.FetchRequest(r.at);
      break;
    case Kind::FetchPageLost:
      progress_.FetchPageLost({r.pageOffset, r.reason, r.unreadable});
      break;
    case Kind::FetchEnded:
      progress_.FetchEnded(r.rows, r.at);
      if (!FetchComplete(r.end, progress_.lostPages())) {
        listGap_ = FromGbk(DescribeFetchOutcome(r.end, r.pageOffset, progress_.lostPages()));
      }
      RunEnded(FetchOutcomeText(r.end, r.pageOffset, progress_));
      emit listReplaced();
      break;
    case Kind::CheckStarted:
      progress_.CheckStarted(r.at);
      RunStarted(r.at);
      break;
    case Kind::CheckEnded:
      progress_.FetchEnded(r.rows, r.at);
      RunEnded(FromGbk(DescribeCheckOutcome(r.end, r.pageOffset, progress_.lostPages(), r.rows, r.hidden)));
      break;
    case Kind::HideStarted:
      progress_.HideStarted(r.rows, r.at);
      // The pacing a hide uses is fixed when it starts.
      autoSlow_ = CurrentHidePacing().mode == HidePacing::Mode::AutoSlow;
      progress_.PlanPauses(PlannedPause(CurrentHidePacing()));
      RunStarted(r.at);
      break;
    case Kind::HideRowStarted:
      progress_.HideRowStarted(r.at);
      break;
    case Kind::HideRowFinished:
      progress_.HideRowFinished(r.succeeded, r.at, r.failure);
      settled_.erase(r.row);
      if (r.succeeded) {
        failures_.erase(r.row);
      } else {
        failures_[r.row] = r.failure;
      }
      break;
    case Kind::HideCheckStarted:
      progress_.HideCheckStarted(r.rows);
      break;
    case Kind::HideRowResent:
      break;
    case Kind::HideRowSettled:
      progress_.HideRowSettled(r.how, r.succeeded, r.failure);
      if (r.succeeded) {
        failures_.erase(r.row);
        settled_[r.row] = r.how;
      } else {
        failures_[r.row] = r.failure;
      }
      break;
    case Kind::HideCheckEnded:
      progress_.HideCheckEnded(r.check);
      break;
    case Kind::HidePause:
      progress_.HidePause(r.at + r.wait, autoSlow_);
      break;
    case Kind::HideEnded:
      progress_.HideEnded(r.hidden, r.failed, r.at);
      hideStoppedByLogin_ = r.stopped && progress_.loginExpired();
      RunEnded(HideOutcomeText(progress_, r.stopped, !listGap_.isEmpty()));
      break;
    case Kind::SessionKept:
      sessionKept_ = FromGbk(DescribeSessionKept(r.reason));
      break;
  }
}

int RunStatus::RowsLeftByExpiredLogin() const {
  if (!hideStoppedByLogin_ || progress_.phase() != RunProgress::Phase::Rest) return -1;
  int left = 0;
  const int rows = rows_->RowCount();
  for (int row = 0; row < rows; ++row) {
    if (rows_->RowCheck(row) == 1 && rows_->CellText(row, 4) != fixed::StatusHidden()) ++left;
  }
  return left;
}

void RunStatus::RunStarted(TimePoint) {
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
  stopAsked_ = false;
  ticker_.stop();
  if (stop_) stop_->hide();
  if (line_) line_->setGeometry(kLineAtRest);
  notice_ = outcome;
  if (!sessionKept_.isEmpty()) notice_ += QStringLiteral("  |  ") + sessionKept_;
  sessionKept_.clear();
}

void RunStatus::ScheduleRefresh() {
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
  if (metrics.horizontalAdvance(full) > width) {
    // The end gives way; at rest that is the message, never the counts.
    shown = metrics.elidedText(full, Qt::ElideRight, width);
  }
  line_->setText(shown);
  line_->setToolTip(shown == full ? QString() : full);
}
