#include "run/run_observer.h"

#include <atomic>

#include "net/inet.h"

namespace {

std::atomic<RunObserver*> installedObserver{nullptr};

RunObserver& Installed() {
  static RunObserver* silent = new RunObserver;
  RunObserver* observer = installedObserver.load();
  return observer ? *observer : *silent;
}

// Passes every report on, and first the news that the transport refused a
// reply's try at the session (it happens on whichever thread made the
// request; it is told on the run's own, with the run's next report that is
// not a start, which would wipe it).
class RunReports : public ForwardingObserver {
 public:
  void FetchPage(int pageOffset, int rows) override {
    TellSessionKept();
    ForwardingObserver::FetchPage(pageOffset, rows);
  }
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override {
    TellSessionKept();
    ForwardingObserver::FetchEnded(end, pageOffset, rows);
  }
  void CheckEnded(FetchEnd end, int pageOffset, int listed, int marked) override {
    TellSessionKept();
    ForwardingObserver::CheckEnded(end, pageOffset, listed, marked);
  }
  void HideRowFinished(int row, bool hidden, const TransferFailure& failure) override {
    TellSessionKept();
    ForwardingObserver::HideRowFinished(row, hidden, failure);
  }
  void HideEnded(int hidden, int failed, bool stopped) override {
    TellSessionKept();
    ForwardingObserver::HideEnded(hidden, failed, stopped);
  }

 protected:
  void Forward(Event event) override { event(Installed()); }

 private:
  static void TellSessionKept() {
    const std::string host = inet::TakeSessionCookieAttempt();
    if (!host.empty()) Installed().SessionKept(host);
  }
};

}  // namespace

RunObserver* InstallRunObserver(RunObserver* observer) {
  return installedObserver.exchange(observer);
}

RunObserver* InstalledRunObserver() {
  return installedObserver.load();
}

RunObserver& Observer() {
  static RunObserver* reports = new RunReports;
  return *reports;
}
