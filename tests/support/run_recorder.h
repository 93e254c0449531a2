/*
 * A clock that never sleeps and an observer that records everything stand in for a run's timing
 * and reporting, so a test can drive a whole run at once and then inspect what it reported.
 * RunRecorderScope installs both for one test. Every handler and getter takes the same per-object
 * mutex, and the getters return copies. Hooks (onWait, afterRow, onPause) are copied under the
 * lock and called after it is released, so a hook may call the getters without deadlocking on the
 * non-recursive mutex.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "run/run_clock.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "settings/settings_scope.h"

// A clock for the pauses of a run that does not sleep: each wait is recorded
// and passes at once (unless `onWait` asks for a stop).
class FakeRunClock : public RunClock {
 public:
  std::chrono::steady_clock::time_point Now() override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  // Instead of sleeping, advances the fake time by the duration: waits of 100 ms then 250 ms leave
  // Now() 350 ms past the start.
  bool Wait(std::chrono::milliseconds duration) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      waits_.push_back(duration);
      now_ += duration;
      hook = onWait;
    }
    // Called outside the lock. A hook that asks for a stop makes this same Wait return false.
    if (hook) hook();
    return !StopRequested();
  }
  std::vector<std::chrono::milliseconds> Waits() {
    std::lock_guard lock(mutex_);
    return waits_;
  }
  // Runs inside each wait (set before the run starts).
  std::function<void()> onWait;

 private:
  std::mutex mutex_;
  // Value-initialized, so it starts at the clock's epoch and moves only through Wait.
  std::chrono::steady_clock::time_point now_{};
  std::vector<std::chrono::milliseconds> waits_;
};

// Records what a run reports; safe to read from another thread.
class RecordingObserver : public RunObserver {
 public:
  struct Row {
    int row;
    bool hidden;
    TransferFailure failure;
  };

  void FetchPage(int pageOffset, int) override {
    std::lock_guard lock(mutex_);
    pages_.push_back(pageOffset);
  }
  void FetchRequest(int) override {
    std::lock_guard lock(mutex_);
    ++fetchRequests_;
  }
  void FetchRetry(int pageOffset, int attempt, std::chrono::milliseconds) override {
    std::lock_guard lock(mutex_);
    retries_.emplace_back(pageOffset, attempt);
  }
  void FetchPageLost(const LostPage& lost) override {
    std::lock_guard lock(mutex_);
    lost_.push_back(lost);
  }
  void FetchEnded(FetchEnd end, int, int rows) override {
    {
      std::lock_guard lock(mutex_);
      fetchEnd_ = end;
      fetchRows_ = rows;
    }
    // Wakes waiters on changed_ after the lock is released. WaitForRows rechecks only the row
    // count, so this wake-up alone never satisfies it.
    changed_.notify_all();
  }
  void CheckEnded(FetchEnd end, int, int listed, int marked) override {
    std::lock_guard lock(mutex_);
    checkEnd_ = {end, listed, marked};
  }
  void HideRowFinished(int row, bool hidden, const TransferFailure& failure) override {
    std::function<void(int)> hook;
    {
      std::lock_guard lock(mutex_);
      // Recorded before the hook runs, so Rows() inside afterRow already includes this row.
      rows_.push_back({row, hidden, failure});
      hook = afterRow;
    }
    changed_.notify_all();
    // Gets the row number just recorded and runs on the thread that reported it.
    if (hook) hook(row);
  }
  void HideRowSettled(int row, Settlement how, bool hidden, const TransferFailure& failure) override {
    std::lock_guard lock(mutex_);
    settled_.push_back({row, how, hidden, failure});
  }
  void HideCheckEnded(const HideCheck& check) override {
    std::lock_guard lock(mutex_);
    hideCheck_ = check;
  }
  void HidePause(std::chrono::milliseconds pause) override {
    std::function<void()> hook;
    {
      std::lock_guard lock(mutex_);
      pauses_.push_back(pause);
      hook = onPause;
    }
    // Runs after the pause is recorded, so Pauses() inside onPause includes this one.
    if (hook) hook();
  }
  void HideEnded(int hidden, int failed, bool stopped) override {
    {
      std::lock_guard lock(mutex_);
      hideEnd_ = {hidden, failed, stopped};
    }
    changed_.notify_all();
  }

  struct SettledRow {
    int row;
    Settlement how;
    bool hidden;
    TransferFailure failure;
  };
  std::vector<SettledRow> Settled() {
    std::lock_guard lock(mutex_);
    return settled_;
  }
  std::optional<HideCheck> HideCheckSeen() {
    std::lock_guard lock(mutex_);
    return hideCheck_;
  }

  struct CheckEnd {
    // The -1 defaults are never reported values; CheckEnded always overwrites all three.
    FetchEnd end = FetchEnd::EndMarker;
    int listed = -1;
    int marked = -1;
  };
  std::optional<CheckEnd> CheckEndSeen() {
    std::lock_guard lock(mutex_);
    return checkEnd_;
  }
  std::optional<FetchEnd> FetchEndSeen() {
    std::lock_guard lock(mutex_);
    return fetchEnd_;
  }
  // Page requests sent, tries included.
  int FetchRequests() {
    std::lock_guard lock(mutex_);
    return fetchRequests_;
  }
  int FetchRows() {
    std::lock_guard lock(mutex_);
    return fetchRows_;
  }
  std::vector<int> Pages() {
    std::lock_guard lock(mutex_);
    return pages_;
  }
  std::vector<LostPage> Lost() {
    std::lock_guard lock(mutex_);
    return lost_;
  }
  std::vector<std::pair<int, int>> Retries() {
    std::lock_guard lock(mutex_);
    return retries_;
  }
  std::vector<Row> Rows() {
    std::lock_guard lock(mutex_);
    return rows_;
  }
  std::vector<std::chrono::milliseconds> Pauses() {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  struct HideEnd {
    int hidden = -1;
    int failed = -1;
    bool stopped = false;
  };
  std::optional<HideEnd> HideEndSeen() {
    std::lock_guard lock(mutex_);
    return hideEnd_;
  }
  // Waits until `rows` rows have finished.
  bool WaitForRows(size_t rows, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // Returns true at once if enough rows are already in. Returns false only if the timeout passes
    // with fewer.
    return changed_.wait_for(lock, timeout, [&] { return rows_.size() >= rows; });
  }

  // Runs after each finished row, on the run's thread (set before the run starts).
  std::function<void(int row)> afterRow;
  std::function<void()> onPause;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::optional<FetchEnd> fetchEnd_;
  // Stays -1 until FetchEnded is called.
  int fetchRows_ = -1;
  std::vector<int> pages_;
  std::vector<std::pair<int, int>> retries_;
  std::vector<LostPage> lost_;
  std::vector<Row> rows_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::optional<HideEnd> hideEnd_;
  std::optional<CheckEnd> checkEnd_;
  // Incremented once per FetchRequest call, retries included.
  int fetchRequests_ = 0;
  std::vector<SettledRow> settled_;
  std::optional<HideCheck> hideCheck_;
};

// Installs a recording observer and a fake clock for one test, and leaves no
// stop asked behind.
class RunRecorderScope {
 public:
  // Runs after every member is built, so the installed pointers name live objects. settings,
  // declared first, is destroyed after observer and clock.
  RunRecorderScope() {
    InstallRunObserver(&observer);
    InstallRunClock(&clock);
  }
  SettingsScope settings;  // first made, last gone: puts back what the test changed
  RecordingObserver observer;
  FakeRunClock clock;
};
