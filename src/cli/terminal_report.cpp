/*
 * Shows a fetch run and a hide run in a terminal by turning the run's observer events into output.
 * Row outcomes go to standard output, and notes go to standard error. When standard error is a
 * terminal, an in-place progress line is also drawn there. Every piece of state is guarded by one
 * mutex, which the event methods share with a ticker thread. That thread starts on the first
 * FetchStarted or HideStarted and redraws every 250 ms while a fetch or hide is on. Every write to
 * standard error first erases the progress line and then redraws it, so notes never land inside
 * the bar. Fetched, Hidden and FailureReasons hand the collected results back as copies.
 */
#include "cli/terminal_report.h"

#include <algorithm>
#include <cstdio>

#include "cli/answer_listing.h"
#include "cli/console.h"
#include "hide/hide_pacing.h"
#include "http/web_access.h"
#include "net/simple_get.h"
#include "report/outcome_words.h"
#include "report/run_progress.h"
#include "run/run_control.h"
#include "text/fixed_texts.h"

namespace {

// The list whose column 2 gives a row line its id and column 1 its title.
constexpr Control kList = Control::超级列表框1;
constexpr int kBarWidth = 24;
// The bar gives up columns down to this width before the words after it are cut.
constexpr int kShortestBar = 8;
constexpr auto kTickEvery = std::chrono::milliseconds(250);
// A page request unanswered this long says so on the bar.
constexpr auto kQuietWait = std::chrono::seconds(3);

// Whole seconds as M:SS, or as H:MM:SS from an hour on. For example, 95 gives "1:35" and 3725
// gives "1:02:05".
std::string Clock(std::chrono::seconds seconds) {
  const long long total = seconds.count();
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

// The width function defaults to StandardErrorWidth, so each redraw reads the terminal size anew.
TerminalReport::TerminalReport(MemoryWindowServices& window, std::ostream& out, std::ostream& err, bool errIsTerminal,
                               Language language)
    : window_(window),
      out_(out),
      err_(err),
      errIsTerminal_(errIsTerminal),
      language_(language),
      terminalWidth_(StandardErrorWidth) {}

// Taken under the lock because the ticker thread calls the width function during its redraws.
void TerminalReport::SetTerminalWidth(std::function<int()> width) {
  std::lock_guard lock(mutex_);
  terminalWidth_ = std::move(width);
}

// ending_ is set under the lock before the notify, so Tick sees it as soon as it wakes. The join
// must finish before the members the ticker reads are destroyed.
TerminalReport::~TerminalReport() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  wake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
}

// Caller holds mutex_. progressLine_ is only ever filled by a draw on a terminal, so a
// non-terminal standard error never receives erase sequences.
void TerminalReport::ClearProgressLocked() {
  if (progressLine_.empty()) return;
  err_ << EraseLine(DisplayWidth(progressLine_)) << std::flush;
  progressLine_.clear();
}

// Caller holds mutex_. The line is the bar while hiding, the page count while fetching, and
// otherwise empty, and an empty line erases what was shown.
void TerminalReport::DrawProgressLocked() {
  if (!errIsTerminal_) return;
  // With no width function, room stays npos and the line is not cut.
  const int width = terminalWidth_ ? terminalWidth_() : 0;
  // The last column stays free: a line that fills it wraps on some terminals.
  const size_t room = width > 1 ? static_cast<size_t>(width - 1) : std::string::npos;
  std::string line;
  if (hiding_) {
    line = BarTextLocked(kBarWidth);
    // A narrow terminal takes a shorter bar before it loses the words at the end.
    if (const auto columns = static_cast<size_t>(DisplayWidth(line)); columns > room) {
      line = BarTextLocked(std::max(kShortestBar, kBarWidth - static_cast<int>(columns - room)));
    }
  } else if (fetching_) {
    // The page number counts from 1: an offset of 0 shows page 1.
    line = Say(language_, Msg::FetchingPage,
               {std::to_string(fetched_.pageOffset / fixed::kPageStep + 1), std::to_string(fetched_.rows)});
    const auto waited = std::chrono::steady_clock::now() - requestSent_;
    // The epoch time means no request is outstanding. FetchStarted, FetchRetry and FetchEnded
    // reset it to that.
    if (requestSent_ != std::chrono::steady_clock::time_point{} && waited >= kQuietWait) {
      line += Say(language_, Msg::WaitingForSite,
                  {std::to_string(std::chrono::duration_cast<std::chrono::seconds>(waited).count()),
                   std::to_string(SimpleGetStallSeconds())});
    }
  }
  // Only a line that is shown gets the stopping mark; an empty line stays empty.
  if (StopRequested() && !line.empty()) line += Say(language_, Msg::Stopping);
  // Cut, never wrapped: "\r" goes back only to the start of the last screen line.
  if (room != std::string::npos) line = CutToWidth(line, static_cast<int>(room));
  // This lets the ticker's 250 ms redraws write nothing when the text has not changed.
  if (line == progressLine_) return;
  // The erase and the new text go out in one write, so the line never shows blank in between.
  err_ << (EraseLine(DisplayWidth(progressLine_)) + line) << std::flush;
  progressLine_ = line;
}

// While progress_ is reading the list, the page being checked replaces the bar.
std::string TerminalReport::BarTextLocked(int barWidth) const {
  if (progress_.checkingList()) return Say(language_, Msg::CheckingListPage, {std::to_string(progress_.page())});
  const int done = progress_.done();
  const int total = progress_.ticked();
  // Integer division rounds down. For example, 7 done of 30 at width 24 gives 5 '#' and 19 '-' and
  // shows 23%.
  const int filled = total > 0 ? done * barWidth / total : 0;
  std::string line = "[" + std::string(static_cast<size_t>(filled), '#') +
                     std::string(static_cast<size_t>(barWidth - filled), '-') + "] " + std::to_string(done) + "/" +
                     std::to_string(total) + " " + std::to_string(total > 0 ? done * 100 / total : 100) + "%";
  const auto now = std::chrono::steady_clock::now();
  if (done < total) {
    // The same estimate as the window's status line.
    line += progress_.HasTimeLeft()
                ? Say(language_, Msg::Eta, {Clock(std::chrono::ceil<std::chrono::seconds>(progress_.TimeLeft(now)))})
                : Say(language_, Msg::EtaUnknown);
  }
  RunProgress::TimePoint since;
  // A planned pause takes precedence over a request in flight; only one of the two is shown.
  if (progress_.pausing(now)) {
    char wait[32];
    // One decimal place, so a pause ending 1.26 s from now shows "1.3".
    std::snprintf(wait, sizeof wait, "%.1f", std::chrono::duration<double>(progress_.pauseEnds() - now).count());
    line += Say(language_, Msg::NextRequestIn, {wait});
  } else if (progress_.Waiting(now, &since)) {
    const auto waited = std::chrono::duration_cast<std::chrono::seconds>(now - since);
    // The limit shown is the default web timeout, whole seconds.
    const auto limit = std::chrono::duration_cast<std::chrono::seconds>(WebAccessDefaultTimeout());
    line += Say(language_, Msg::WaitingForSite, {std::to_string(waited.count()), std::to_string(limit.count())});
  }
  return line;
}

// Runs on the ticker thread. wait_for releases the mutex while it waits, so events are never held
// up for more than one redraw. The destructor's notify ends the wait early. Between runs it wakes
// without drawing.
void TerminalReport::Tick() {
  std::unique_lock lock(mutex_);
  while (!ending_) {
    wake_.wait_for(lock, kTickEvery);
    if (hiding_ || fetching_) DrawProgressLocked();
  }
}

// The note lands above the progress line, which is then drawn again below it.
void TerminalReport::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  ClearProgressLocked();
  // One write: standard error is unbuffered, and another program may share the terminal.
  err_ << (line + '\n') << std::flush;
  DrawProgressLocked();
}

void TerminalReport::StartTickerLocked() {
  // At most one ticker is started, and only for a terminal; later calls find it joinable and do
  // nothing.
  if (errIsTerminal_ && !ticker_.joinable()) ticker_ = std::thread([this] { Tick(); });
}

void TerminalReport::FetchStarted() {
  std::lock_guard lock(mutex_);
  fetching_ = true;
  // Clears lost pages and counts left over from an earlier fetch.
  fetched_ = {};
  requestSent_ = {};
  DrawProgressLocked();
  // The bar moves on its own while a page request waits.
  StartTickerLocked();
}

void TerminalReport::FetchRequest(int) {
  std::lock_guard lock(mutex_);
  // Only the send time is kept; the page offset is not used.
  requestSent_ = std::chrono::steady_clock::now();
}

void TerminalReport::FetchPageLost(const LostPage& lost) {
  std::lock_guard lock(mutex_);
  // A hide's own reading of the list is not the fetch: its end tells of its lost pages.
  if (hiding_) return;
  fetched_.lost.push_back(lost);
}

void TerminalReport::FetchPage(int pageOffset, int rows) {
  // The in-memory window keeps a log of every call for tests; a long run has no use for it.
  std::lock_guard lock(mutex_);
  // During a hide, page reports come from the hide's own list check and feed progress_, not
  // fetched_.
  if (hiding_) {
    progress_.FetchPage(pageOffset, rows);
    DrawProgressLocked();
    return;
  }
  fetched_.pageOffset = pageOffset;
  fetched_.rows = rows;
  DrawProgressLocked();
}

// The lock is released before Note, which takes mutex_ itself; std::mutex is not recursive.
void TerminalReport::FetchRetry(int pageOffset, int attempt, std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(mutex_);
    requestSent_ = {};
  }
  char seconds[32];
  // Whole seconds, so a wait of 2400 ms reads "2".
  std::snprintf(seconds, sizeof seconds, "%.0f", static_cast<double>(wait.count()) / 1000.0);
  Note(Say(language_, Msg::FetchRetry,
           {std::to_string(pageOffset / fixed::kPageStep + 1), seconds, std::to_string(attempt)}));
}

void TerminalReport::FetchEnded(FetchEnd end, int pageOffset, int rows) {
  std::lock_guard lock(mutex_);
  // The ticker keeps running but stops drawing once neither fetching_ nor hiding_ is set.
  fetching_ = false;
  fetched_.end = end;
  fetched_.pageOffset = pageOffset;
  fetched_.rows = rows;
  requestSent_ = {};
  // The bar is erased first, so the session line is not appended to it.
  ClearProgressLocked();
  SayIfSessionKeptLocked();
}

void TerminalReport::HideStarted(int ticked) {
  std::lock_guard lock(mutex_);
  hiding_ = true;
  // Rows done, the time estimate and pauses start fresh from the ticked count and the current
  // time.
  progress_.HideStarted(ticked, std::chrono::steady_clock::now());
  progress_.PlanPauses(PlannedPause(CurrentHidePacing()));
  // Reasons from an earlier hide must not mix into this one's.
  reasons_.clear();
  DrawProgressLocked();
  StartTickerLocked();
}

void TerminalReport::HideRowStarted(int) {
  std::lock_guard lock(mutex_);
  progress_.HideRowStarted(std::chrono::steady_clock::now());
}

// Caller holds mutex_. The status comes from fixed texts and is not passed through TerminalSafe;
// the id, title and reason are.
void TerminalReport::RowLineLocked(int row, const Text& status, const Text& why) {
  // Each part may hold what the site sent.
  const std::string id = TerminalSafe(Utf8FromGbk(window_.ListGetCellText(kList, row, 2)));
  const std::string title = TerminalSafe(Utf8FromGbk(window_.ListGetCellText(kList, row, 1)));
  std::string line = Utf8FromGbk(status) + "  " + id + "  " + title;
  if (!why.empty()) line += "  -- " + TerminalSafe(Utf8FromGbk(why));
  ClearProgressLocked();
  out_ << (line + '\n') << std::flush;
  DrawProgressLocked();
}

void TerminalReport::HideRowFinished(int row, bool hidden, const TransferFailure& failure) {
  // A row that was not hidden counts as unconfirmed when the failure says so, and otherwise as
  // failed.
  const Text status = hidden                ? fixed::StatusHidden()
                      : failure.unconfirmed ? fixed::StatusUnconfirmed()
                                            : fixed::StatusHideFailed();
  std::lock_guard lock(mutex_);
  progress_.HideRowFinished(hidden, std::chrono::steady_clock::now(), failure);
  // reasons_ keeps the full description for the summary, while the row line gets the short one.
  if (!hidden) reasons_[row] = DescribeFailureInFull(failure);
  RowLineLocked(row, status, hidden ? Text() : DescribeFailure(failure));
}

// progress_ is updated under the lock, which is released before Note takes it again.
void TerminalReport::HideCheckStarted(int rows) {
  {
    std::lock_guard lock(mutex_);
    progress_.HideCheckStarted(rows);
  }
  Note(Say(language_, Msg::CheckingUnconfirmed, {std::to_string(rows)}));
}

void TerminalReport::HideRowSettled(int row, Settlement how, bool hidden, const TransferFailure& failure) {
  std::lock_guard lock(mutex_);
  progress_.HideRowSettled(how, hidden, failure);
  if (hidden) {
    // A row the check found hidden is no longer a failure, so its reason is dropped.
    reasons_.erase(row);
    RowLineLocked(row, fixed::StatusHidden(), DescribeSettlement(how));
    return;
  }
  reasons_[row] = DescribeFailureInFull(failure);
  // A row the list could not settle keeps the line it has; the summary says why.
  if (how == Settlement::Unsettled) return;
  RowLineLocked(row, failure.unconfirmed ? fixed::StatusUnconfirmed() : fixed::StatusHideFailed(),
                DescribeFailure(failure));
}

void TerminalReport::HideCheckEnded(const HideCheck& check) {
  std::lock_guard lock(mutex_);
  progress_.HideCheckEnded(check);
}

void TerminalReport::HidePause(std::chrono::milliseconds pause) {
  std::lock_guard lock(mutex_);
  progress_.HidePause(std::chrono::steady_clock::now() + pause);
  // Long pauses (the slowing mode backs off for minutes) are worth a line of their own.
  if (pause >= std::chrono::seconds(30)) {
    ClearProgressLocked();
    err_ << Say(language_, Msg::KeepsRefusing, {Clock(std::chrono::duration_cast<std::chrono::seconds>(pause))}) + "\n"
         << std::flush;
  }
  DrawProgressLocked();
}

void TerminalReport::HideEnded(int hidden, int failed, bool stopped) {
  std::lock_guard lock(mutex_);
  // With hiding_ false, the ticker stops drawing; stopped_ is kept for Hidden.
  hiding_ = false;
  progress_.HideEnded(hidden, failed, std::chrono::steady_clock::now());
  stopped_ = stopped;
  ClearProgressLocked();
  SayIfSessionKeptLocked();
}

// Held until a fetch or hide ends; a later call overwrites an earlier one.
void TerminalReport::SessionKept(const Text& host) {
  std::lock_guard lock(mutex_);
  sessionKept_ = TerminalSafe(Utf8FromGbk(DescribeSessionKept(host)));
}

void TerminalReport::SayIfSessionKeptLocked() {
  // Cleared once printed, so a session note is printed only once even when a fetch and then a hide
  // both end.
  if (sessionKept_.empty()) return;
  err_ << (sessionKept_ + '\n') << std::flush;
  sessionKept_.clear();
}

TerminalReport::FetchResult TerminalReport::Fetched() const {
  std::lock_guard lock(mutex_);
  return fetched_;
}

TerminalReport::HideResult TerminalReport::Hidden() const {
  std::lock_guard lock(mutex_);
  HideResult result;
  result.asked = progress_.ticked();
  result.hidden = progress_.hidden();
  result.failed = progress_.failed();
  result.stopped = stopped_;
  result.loginExpired = progress_.loginExpired();
  result.unconfirmed = progress_.unconfirmed();
  // checkGap is filled only when rows stayed unconfirmed and the check read at least one row.
  if (result.unconfirmed > 0 && progress_.hideCheck().rows > 0)
    result.checkGap = DescribeHideCheck(progress_.hideCheck());
  return result;
}

std::map<int, Text> TerminalReport::FailureReasons() const {
  std::lock_guard lock(mutex_);
  return reasons_;
}
