// The thread hand-over of the status line: reports come from a run's thread
// and reach the line queued on the GUI thread.
#include <QMetaObject>
#include <chrono>
#include <mutex>
#include <vector>

#include "app/run_status.h"

using std::chrono::milliseconds;
using std::chrono::steady_clock;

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

  void Attach(RunStatus* receiver) {
    std::lock_guard lock(mutex_);
    receiver_ = receiver;
    pending_.clear();
    scheduled_ = false;
  }
  void Detach(RunStatus* receiver) {
    std::lock_guard lock(mutex_);
    if (receiver_ != receiver) return;
    receiver_ = nullptr;
    pending_.clear();
  }

  void FetchStarted() override { Add({.kind = Kind::FetchStarted}); }
  void FetchPage(int pageOffset, int rows) override {
    Add({.kind = Kind::FetchPage, .rows = rows, .pageOffset = pageOffset});
  }
  void FetchRetry(int pageOffset, int attempt, milliseconds wait) override {
    Add({.kind = Kind::FetchRetry, .pageOffset = pageOffset, .attempt = attempt, .wait = wait});
  }
  void FetchRequest(int pageOffset) override { Add({.kind = Kind::FetchRequest, .pageOffset = pageOffset}); }
  void FetchPageLost(const LostPage& lost) override {
    Add({.kind = Kind::FetchPageLost,
         .pageOffset = lost.pageOffset,
         .reason = lost.reason,
         .unreadable = lost.unreadableAnswers});
  }
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override {
    Add({.kind = Kind::FetchEnded, .rows = rows, .pageOffset = pageOffset, .end = end});
  }
  void CheckStarted() override { Add({.kind = Kind::CheckStarted}); }
  void CheckEnded(FetchEnd end, int pageOffset, int listed, int marked) override {
    Add({.kind = Kind::CheckEnded, .rows = listed, .pageOffset = pageOffset, .hidden = marked, .end = end});
  }
  void HideStarted(int ticked) override { Add({.kind = Kind::HideStarted, .rows = ticked}); }
  void HideRowStarted(int row) override { Add({.kind = Kind::HideRowStarted, .row = row}); }
  void HideRowFinished(int row, bool hidden, const RowFailure& failure) override {
    Add({.kind = Kind::HideRowFinished, .row = row, .succeeded = hidden, .failure = hidden ? RowFailure() : failure});
  }
  void HidePause(milliseconds pause) override { Add({.kind = Kind::HidePause, .wait = pause}); }
  void HideCheckStarted(int rows) override { Add({.kind = Kind::HideCheckStarted, .rows = rows}); }
  void HideRowResent(int row) override { Add({.kind = Kind::HideRowResent, .row = row}); }
  void HideRowSettled(int row, Settlement how, bool hidden, const RowFailure& failure) override {
    Add({.kind = Kind::HideRowSettled, .row = row, .succeeded = hidden, .failure = failure, .how = how});
  }
  void HideCheckEnded(const HideCheck& check) override { Add({.kind = Kind::HideCheckEnded, .check = check}); }
  void HideEnded(int hidden, int failed, bool stopped) override {
    Add({.kind = Kind::HideEnded, .hidden = hidden, .failed = failed, .stopped = stopped});
  }
  void SessionKept(const Text& host) override { Add({.kind = Kind::SessionKept, .reason = host}); }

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
  std::vector<RunStatus::Report> pending_;
  bool scheduled_ = false;
};

void AttachRunReports(RunStatus* receiver) {
  RunReportRelay::Instance().Attach(receiver);
  InstallRunObserver(&RunReportRelay::Instance());
}

void DetachRunReports(RunStatus* receiver) {
  RunReportRelay::Instance().Detach(receiver);
}
