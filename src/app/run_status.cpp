#include "app/run_status.h"

#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <algorithm>
#include <mutex>

#include "platform/qt/answer_list_view.h"
#include "text/fixed_texts.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

QString FromGbk(const Text& text) {
  return QString::fromStdU16String(Utf16FromGbk(text));
}

// "8 秒", "3 分 05 秒", "2 小时 04 分"; rounded up, so a countdown never shows 0 while it waits.
QString Duration(milliseconds span, bool roundUp = false) {
  long long seconds = std::max<long long>(0, (span.count() + (roundUp ? 999 : 0)) / 1000);
  if (seconds < 60) return QStringLiteral("%1 秒").arg(seconds);
  if (seconds < 3600) return QStringLiteral("%1 分 %2 秒").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
  return QStringLiteral("%1 小时 %2 分").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QChar('0'));
}

// Where the strip's widgets sit: the line across the window's width, and the
// stop button at its right end while a run goes.
constexpr QRect kLineAtRest(11, 470, 581, 20);
constexpr QRect kLineBesideStop(11, 470, 515, 20);

}  // namespace

// The installed RunObserver. It lives as long as the process, since a run's
// thread may report after the window is gone; reports reach the status line
// that is attached, if any. Reports are collected and handed over together,
// with one queued call for all that arrive before the GUI thread takes them.
class RunReportRelay : public RunObserver {
 public:
  static RunReportRelay& Instance() {
    static auto* relay = new RunReportRelay;
    return *relay;
  }

  void Attach(RunStatus* receiver, std::shared_ptr<RowStore> rows) {
    std::lock_guard lock(mutex_);
    receiver_ = receiver;
    rows_ = std::move(rows);
    pending_.clear();
    scheduled_ = false;
  }
  void Detach(RunStatus* receiver) {
    std::lock_guard lock(mutex_);
    if (receiver_ != receiver) return;
    receiver_ = nullptr;
    rows_.reset();
    pending_.clear();
  }

  void FetchStarted() override { Add({.kind = Kind::FetchStarted}); }
  void FetchPage(int pageOffset, int rows) override {
    Add({.kind = Kind::FetchPage, .row = rows, .count = pageOffset});
  }
  void FetchRetry(int pageOffset, int attempt, milliseconds wait) override {
    Add({.kind = Kind::FetchRetry, .row = attempt, .count = pageOffset, .wait = wait});
  }
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override {
    Add({.kind = Kind::FetchEnded, .row = rows, .count = pageOffset, .end = end});
  }
  void HideStarted() override {
    // Counted here, when the run starts, not when the GUI thread gets to it.
    std::shared_ptr<RowStore> rows;
    {
      std::lock_guard lock(mutex_);
      rows = rows_;
    }
    Add({.kind = Kind::HideStarted, .row = rows ? rows->CheckedCount() : 0});
  }
  void HideRowStarted(int row) override { Add({.kind = Kind::HideRowStarted, .row = row}); }
  void HideRowFinished(int row, bool hidden, const RowFailure& failure) override {
    Add({.kind = Kind::HideRowFinished,
         .row = row,
         .ok = hidden,
         .reason = hidden ? Text() : DescribeFailure(failure)});
  }
  void HidePause(milliseconds pause) override { Add({.kind = Kind::HidePause, .wait = pause}); }
  void HideEnded(int hidden, int failed, bool stopped) override {
    Add({.kind = Kind::HideEnded, .hidden = hidden, .failed = failed, .ok = stopped});
  }

 private:
  using Kind = RunStatus::Report::Kind;

  void Add(RunStatus::Report report) {
    report.at = steady_clock::now();
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    pending_.push_back(std::move(report));
    if (scheduled_) return;
    scheduled_ = true;
    // Tied to the receiver: dropped if it is destroyed first.
    RunStatus* receiver = receiver_;
    QMetaObject::invokeMethod(
        receiver, [this, receiver] { Deliver(receiver); }, Qt::QueuedConnection);
  }

  void Deliver(RunStatus* receiver) {
    std::vector<RunStatus::Report> reports;
    {
      std::lock_guard lock(mutex_);
      if (receiver_ != receiver) return;
      reports.swap(pending_);
      scheduled_ = false;
    }
    receiver->Take(reports);
  }

  std::mutex mutex_;
  RunStatus* receiver_ = nullptr;
  std::shared_ptr<RowStore> rows_;
  std::vector<RunStatus::Report> pending_;
  bool scheduled_ = false;
};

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

  RunReportRelay::Instance().Attach(this, rows_);
  InstallRunObserver(&RunReportRelay::Instance());
  Refresh();
}

RunStatus::~RunStatus() {
  RunReportRelay::Instance().Detach(this);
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
  auto it = reasons_.find(row);
  if (it == reasons_.end()) return {};
  // A row can be failed and then changed by a later run without a report here
  // (a fetch replaces it): only a row that still reads as failed has a reason.
  if (rows_->CellText(row, 4) != fixed::StatusHideFailed()) return {};
  return it->second;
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
           r.kind == Report::Kind::HideStarted || r.kind == Report::Kind::HideEnded;
  });
  if (boundary) Refresh();
}

void RunStatus::Apply(const Report& r) {
  using Kind = Report::Kind;
  switch (r.kind) {
    case Kind::FetchStarted:
      // The rows are replaced: the old reasons belong to no row any more.
      reasons_.clear();
      page_ = 1;
      fetchedRows_ = 0;
      RunStarted(Phase::Fetch, r.at);
      break;
    case Kind::FetchPage:
      page_ = r.count / fixed::kPageStep + 1;
      fetchedRows_ = r.row;
      retryAttempt_ = 0;
      break;
    case Kind::FetchRetry:
      page_ = r.count / fixed::kPageStep + 1;
      retryAttempt_ = r.row;
      retryAt_ = r.at + r.wait;
      break;
    case Kind::FetchEnded: {
      fetchedRows_ = r.row;
      QString outcome = FromGbk(DescribeFetchEnd(r.end, r.count));
      outcome += QStringLiteral(", 用时 %1").arg(Duration(duration_cast<milliseconds>(r.at - started_)));
      RunEnded(outcome);
      break;
    }
    case Kind::HideStarted:
      hideTotal_ = r.row;
      hideReached_ = 0;
      hidden_ = 0;
      failed_ = 0;
      lastFinished_ = r.at;
      RunStarted(Phase::Hide, r.at);
      break;
    case Kind::HideRowStarted:
      ++hideReached_;
      pausing_ = false;
      break;
    case Kind::HideRowFinished:
      if (r.ok) {
        ++hidden_;
        reasons_.erase(r.row);
      } else {
        ++failed_;
        reasons_[r.row] = r.reason;
      }
      lastFinished_ = r.at;
      break;
    case Kind::HidePause:
      pausing_ = true;
      pauseEnds_ = r.at + r.wait;
      break;
    case Kind::HideEnded: {
      const int unsent = std::max(0, hideTotal_ - r.hidden - r.failed);
      QString outcome = r.ok ? QStringLiteral("已停止隐藏: 成功 %1 条, 失败 %2 条, 未发送 %3 条")
                                   .arg(r.hidden)
                                   .arg(r.failed)
                                   .arg(unsent)
                             : QStringLiteral("隐藏完成: 成功 %1 条, 失败 %2 条").arg(r.hidden).arg(r.failed);
      if (r.failed > 0) outcome += QStringLiteral(" (失败原因见处理状态的提示)");
      RunEnded(outcome);
      break;
    }
  }
}

void RunStatus::RunStarted(Phase phase, TimePoint at) {
  phase_ = phase;
  started_ = at;
  // A stop asked between the click and this report still stands.
  stopAsked_ = StopRequested();
  pausing_ = false;
  retryAttempt_ = 0;
  notice_.clear();
  if (line_) line_->setGeometry(kLineBesideStop);
  if (stop_) {
    stop_->setEnabled(!stopAsked_);
    stop_->show();
    stop_->raise();
  }
  ticker_.start();
}

void RunStatus::RunEnded(const QString& outcome) {
  phase_ = Phase::Rest;
  stopAsked_ = false;
  pausing_ = false;
  ticker_.stop();
  if (stop_) stop_->hide();
  if (line_) line_->setGeometry(kLineAtRest);
  notice_ = outcome;
}

void RunStatus::ScheduleRefresh() {
  if (phase_ == Phase::Rest && !soon_.isActive()) soon_.start();
}

QString RunStatus::CountsText() const {
  return QStringLiteral("已勾选 %1 / 共 %2 条").arg(rows_->CheckedCount()).arg(rows_->RowCount());
}

QString RunStatus::RunText() const {
  const auto now = steady_clock::now();
  QString text;
  if (phase_ == Phase::Fetch) {
    const QString elapsed = Duration(duration_cast<milliseconds>(now - started_));
    if (retryAttempt_ > 0) {
      const QString when = now < retryAt_
                               ? Duration(duration_cast<milliseconds>(retryAt_ - now), true) + QStringLiteral("后再试")
                               : QStringLiteral("正在再试");
      text = QStringLiteral("第 %1 页没有回应, %2 (第 %3 次), 已有 %4 条, 用时 %5")
                 .arg(page_)
                 .arg(when)
                 .arg(retryAttempt_)
                 .arg(fetchedRows_)
                 .arg(elapsed);
    } else {
      text = QStringLiteral("正在获取第 %1 页, 已有 %2 条, 用时 %3").arg(page_).arg(fetchedRows_).arg(elapsed);
    }
  } else {
    const int total = std::max(hideTotal_, hideReached_);
    const int done = hidden_ + failed_;
    if (pausing_ && now < pauseEnds_) {
      text = QStringLiteral("暂停, %1后发送下一条; 已处理 %2 / %3 条: 成功 %4, 失败 %5")
                 .arg(Duration(duration_cast<milliseconds>(pauseEnds_ - now), true))
                 .arg(done)
                 .arg(total)
                 .arg(hidden_)
                 .arg(failed_);
    } else {
      // From the time the rows done so far took, pauses included.
      QString left = QStringLiteral("剩余时间估算中");
      if (done > 0) {
        const auto perRow = duration_cast<milliseconds>(lastFinished_ - started_) / done;
        left = QStringLiteral("约剩 ") + Duration(perRow * std::max(0, total - done), true);
      }
      text = QStringLiteral("正在隐藏第 %1 / %2 条: 成功 %3, 失败 %4, %5")
                 .arg(std::max(hideReached_, 1))
                 .arg(total)
                 .arg(hidden_)
                 .arg(failed_)
                 .arg(left);
    }
  }
  if (stopAsked_) text = QStringLiteral("正在停止… ") + text;
  return text;
}

QString RunStatus::LineText() const {
  if (phase_ != Phase::Rest) return RunText();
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
