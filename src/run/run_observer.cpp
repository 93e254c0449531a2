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
// request; it is told on the run's own, with the run's next report).
class RunReports : public RunObserver {
 public:
  void FetchStarted() override { Installed().FetchStarted(); }
  void FetchPage(int pageOffset, int rows) override {
    TellSessionKept();
    Installed().FetchPage(pageOffset, rows);
  }
  void FetchRequest(int pageOffset) override { Installed().FetchRequest(pageOffset); }
  void FetchRetry(int pageOffset, int attempt, std::chrono::milliseconds wait) override {
    Installed().FetchRetry(pageOffset, attempt, wait);
  }
  void FetchPageLost(const LostPage& lost) override { Installed().FetchPageLost(lost); }
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override {
    TellSessionKept();
    Installed().FetchEnded(end, pageOffset, rows);
  }
  void CheckStarted() override { Installed().CheckStarted(); }
  void CheckEnded(FetchEnd end, int pageOffset, int listed, int marked) override {
    TellSessionKept();
    Installed().CheckEnded(end, pageOffset, listed, marked);
  }
  void HideStarted(int ticked) override { Installed().HideStarted(ticked); }
  void HideRowStarted(int row) override { Installed().HideRowStarted(row); }
  void HideRowFinished(int row, bool hidden, const RowFailure& failure) override {
    TellSessionKept();
    Installed().HideRowFinished(row, hidden, failure);
  }
  void HidePause(std::chrono::milliseconds pause) override { Installed().HidePause(pause); }
  void HideCheckStarted(int rows) override { Installed().HideCheckStarted(rows); }
  void HideRowResent(int row) override { Installed().HideRowResent(row); }
  void HideRowSettled(int row, Settlement how, bool hidden, const RowFailure& failure) override {
    TellSessionKept();
    Installed().HideRowSettled(row, how, hidden, failure);
  }
  void HideCheckEnded(const HideCheck& check) override { Installed().HideCheckEnded(check); }
  void HideEnded(int hidden, int failed, bool stopped) override {
    TellSessionKept();
    Installed().HideEnded(hidden, failed, stopped);
  }
  void SessionKept(const Text& host) override { Installed().SessionKept(host); }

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
