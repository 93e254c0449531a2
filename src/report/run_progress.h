#pragma once

#include <chrono>
#include <vector>

#include "run/run_observer.h"

// One model of how far a run has come, fed with what the run reports and read
// by both front ends (the window's status line, the terminal's bar), so that
// they count alike. A plain value: the front end that keeps one guards it.
class RunProgress {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::milliseconds;
  // A request is told as waiting for the site once it has waited this long.
  static constexpr Duration kWaitingShownAfter{2000};
  enum class Phase { Rest, Fetch, Hide };

  void FetchStarted(TimePoint at);
  // A check: a fetch's pages that fill no rows.
  void CheckStarted(TimePoint at);
  void FetchPage(int pageOffset, int rows);
  void FetchRetry(int pageOffset, int attempt, TimePoint retryAt);
  void FetchRequest(TimePoint at);
  void FetchPageLost(const LostPage& lost);
  void FetchEnded(int rows, TimePoint at);

  void HideStarted(int ticked, TimePoint at);
  void HideRowStarted(TimePoint at = {});
  void HideRowFinished(bool hidden, TimePoint at, const TransferFailure& failure = {});
  // `slowingDown`: the pause is the slowing mode's answer to refusals, not a fixed interval.
  void HidePause(TimePoint pauseEnds, bool slowingDown = false);
  // A paced run waits `each` before every request but its first (after HideStarted).
  void PlanPauses(Duration each) { plannedPause_ = each; }
  void HideEnded(int hidden, int failed, TimePoint at);
  // The end of a hide settling its unclear rows against the site's list.
  void HideCheckStarted(int rows);
  void HideRowSettled(Settlement how, bool hidden, const TransferFailure& failure = {});
  void HideCheckEnded(const HideCheck& check);

  Phase phase() const { return phase_; }
  // The pages are a check's (phase Fetch while it goes).
  bool checking() const { return checking_; }
  TimePoint started() const { return started_; }
  TimePoint ended() const { return ended_; }
  // Fetch: the page now asked for (1-based), the rows so far, the retry under way (0: none).
  int page() const { return page_; }
  int fetchedRows() const { return fetchedRows_; }
  int retryAttempt() const { return retryAttempt_; }
  TimePoint retryAt() const { return retryAt_; }
  // When the page request now waited for was sent (none: the epoch).
  TimePoint requestSent() const { return requestSent_; }
  // The pages given up so far (kept after the run until the next starts).
  const std::vector<LostPage>& lostPages() const { return lostPages_; }
  // Hide: the rows ticked at the start (at least those reached), the rows
  // reached, and how those done went.
  int ticked() const;
  int reached() const { return reached_; }
  int hidden() const { return hidden_; }
  int failed() const { return failed_; }
  int done() const { return hidden_ + failed_ + unconfirmed_; }
  // Rows whose hide got no whole reply and that no list has settled (yet).
  int unconfirmed() const { return unconfirmed_; }
  // The run is reading the site's list to settle `settling()` rows.
  bool checkingList() const { return settling_ > 0 && !checkEnded_; }
  int settling() const { return settling_; }
  // Rows the list settled as hidden: unconfirmed ones it no longer holds,
  // and refused ones hidden before this run.
  int confirmedByList() const { return confirmedByList_; }
  int hiddenBefore() const { return hiddenBefore_; }
  int resent() const { return resent_; }
  // How the list read went (after HideCheckEnded; `rows` 0: there was none).
  const HideCheck& hideCheck() const { return hideCheck_; }
  // Ticked rows that were never sent (after a stop).
  int unsent() const;
  // Failed rows that read as hidden before this run (the site had confirmed them once).
  int failedConfirmedBefore() const { return failedConfirmedBefore_; }
  // The last row met the site's login page: the run stopped for want of a login.
  bool loginExpired() const { return loginExpired_; }
  // Since when the request of the row reached has been waiting for the site;
  // false while none is (a pause, or the row is done).
  bool Waiting(TimePoint now, TimePoint* since) const;
  bool pausing(TimePoint now) const { return pausing_ && now < pauseEnds_; }
  TimePoint pauseEnds() const { return pauseEnds_; }
  bool slowingDown() const { return slowingDown_; }
  // The rows left at the time the requests done so far took, what is left of a
  // pause under way, and a pause before each row not yet reached: the planned
  // interval, or as much as the run has paused a row so far when that is more
  // (the slowing mode); none before the first row is done. At least a second
  // while rows remain.
  bool HasTimeLeft() const { return done() > 0; }
  Duration TimeLeft(TimePoint now = {}) const;

 private:
  Phase phase_ = Phase::Rest;
  bool checking_ = false;
  TimePoint started_{};
  TimePoint ended_{};
  int page_ = 0;
  int fetchedRows_ = 0;
  int retryAttempt_ = 0;
  TimePoint retryAt_{};
  TimePoint requestSent_{};
  std::vector<LostPage> lostPages_;
  int ticked_ = 0;
  int reached_ = 0;
  int hidden_ = 0;
  int failed_ = 0;
  TimePoint lastFinished_{};
  TimePoint rowStarted_{};
  int failedConfirmedBefore_ = 0;
  bool loginExpired_ = false;
  int unconfirmed_ = 0;
  int settling_ = 0;
  bool checkEnded_ = false;
  int confirmedByList_ = 0;
  int hiddenBefore_ = 0;
  int resent_ = 0;
  HideCheck hideCheck_;
  TimePoint pauseEnds_{};
  bool pausing_ = false;
  Duration plannedPause_{0};
  // The rows done so far: time spent waiting for the site, and in pauses before their requests.
  Duration requestTime_{0};
  Duration pausedTime_{0};
  bool slowingDown_ = false;
};
