#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "cli/cli_messages.h"
#include "platform/memory_window_services.h"
#include "report/run_progress.h"
#include "run/run_observer.h"

// How a fetch and a hide run show in a terminal. Standard output gets one
// line a finished row (its outcome, id, title and, for a failure, why);
// standard error gets notes, and, only when it is a terminal, a progress line
// redrawn in place: the pages fetched, or a bar with the rows done and an
// estimate of the time left (a ticker keeps it moving during pauses).
class TerminalReport : public RunObserver {
 public:
  TerminalReport(MemoryWindowServices& window, std::ostream& out, std::ostream& err, bool errIsTerminal,
                 Language language);
  ~TerminalReport() override;
  TerminalReport(const TerminalReport&) = delete;
  TerminalReport& operator=(const TerminalReport&) = delete;

  void FetchStarted() override;
  void FetchPage(int pageOffset, int rows) override;
  void FetchRetry(int pageOffset, int attempt, std::chrono::milliseconds wait) override;
  void FetchRequest(int pageOffset) override;
  void FetchPageLost(const LostPage& lost) override;
  void FetchEnded(FetchEnd end, int pageOffset, int rows) override;
  void HideStarted(int ticked) override;
  void HideRowStarted(int row) override;
  void HideRowFinished(int row, bool hidden, const TransferFailure& failure) override;
  void HidePause(std::chrono::milliseconds pause) override;
  void HideCheckStarted(int rows) override;
  void HideRowSettled(int row, Settlement how, bool hidden, const TransferFailure& failure) override;
  void HideCheckEnded(const HideCheck& check) override;
  void HideEnded(int hidden, int failed, bool stopped) override;
  void SessionKept(const Text& host) override;

  // Where the progress line learns the terminal's width in columns (0: unknown);
  // standard error's terminal unless set.
  void SetTerminalWidth(std::function<int()> width);

  // A line for standard error (UTF-8, no line end), written clear of the progress line.
  void Note(const std::string& line);

  struct FetchResult {
    FetchEnd end = FetchEnd::EndMarker;
    int pageOffset = 0;
    int rows = 0;
    std::vector<LostPage> lost;  // pages given up on the way
  };
  FetchResult Fetched() const;
  struct HideResult {
    int asked = 0;  // rows ticked when the run started
    int hidden = 0;
    int failed = 0;
    bool stopped = false;
    bool loginExpired = false;  // the last row met the login page
    int unconfirmed = 0;        // neither hidden nor failed: the site may have hidden them
    // Why the list read at the end settled nothing (GBK); empty when it did or there was none.
    Text checkGap;
  };
  HideResult Hidden() const;
  // Why each failed or unconfirmed row is so (GBK, the site's whole reply included), by row.
  std::map<int, Text> FailureReasons() const;

 private:
  void ClearProgressLocked();
  void DrawProgressLocked();
  std::string BarTextLocked(int barWidth) const;
  void StartTickerLocked();
  // A row line on standard output: its status, id, title and why.
  void RowLineLocked(int row, const Text& status, const Text& why);
  void Tick();
  // The run's end says once that a reply tried to change the session.
  void SayIfSessionKeptLocked();

  MemoryWindowServices& window_;
  std::ostream& out_;
  std::ostream& err_;
  const bool errIsTerminal_;
  const Language language_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string progressLine_;  // what the progress line shows now; empty: nothing drawn
  bool hiding_ = false;
  bool fetching_ = false;
  std::string sessionKept_;  // the line for the run's end; empty: nothing tried
  FetchResult fetched_;
  // The hide as both front ends count it.
  RunProgress progress_;
  bool stopped_ = false;
  std::map<int, Text> reasons_;
  std::chrono::steady_clock::time_point requestSent_;  // the page request waited for; epoch: none
  bool ending_ = false;
  std::thread ticker_;
  std::function<int()> terminalWidth_;
};
