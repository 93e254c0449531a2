// The thread hand-over of the status line: reports come from a run's thread
// and reach the line queued on the GUI thread.
#include <QMetaObject>
#include <chrono>
#include <mutex>
#include <vector>

#include "app/run_status.h"

using std::chrono::steady_clock;

// The installed RunObserver. It lives as long as the process, since a run's
// thread may report after the window is gone; reports reach the status line
// that is attached, if any. Reports are collected and handed over together,
// with one queued call for all that arrive before the GUI thread takes them.
class RunReportRelay : public ForwardingObserver {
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

 protected:
  // Each report goes as it is; the line makes it again on its own thread.
  void Forward(Event event) override {
    const auto at = steady_clock::now();
    std::lock_guard lock(mutex_);
    if (!receiver_) return;
    pending_.push_back({at, std::move(event)});
    if (scheduled_) return;
    scheduled_ = true;
    // Tied to the receiver: dropped if it is destroyed first.
    RunStatus* receiver = receiver_;
    QMetaObject::invokeMethod(
        receiver, [this, receiver] { Deliver(receiver); }, Qt::QueuedConnection);
  }

 private:
  void Deliver(RunStatus* receiver) {
    std::vector<RunStatus::TimedEvent> reports;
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
  std::vector<RunStatus::TimedEvent> pending_;
  bool scheduled_ = false;
};

void AttachRunReports(RunStatus* receiver) {
  RunReportRelay::Instance().Attach(receiver);
  InstallRunObserver(&RunReportRelay::Instance());
}

void DetachRunReports(RunStatus* receiver) {
  RunReportRelay::Instance().Detach(receiver);
}
