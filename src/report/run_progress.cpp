/*
 * Tracks how far a run has come from the run's reports, so that both front ends count alike.
 * FetchStarted, CheckStarted and HideStarted reset every field; later events update it until an
 * Ended call returns it to Rest. Every finished hide row adds one to exactly one of hidden_,
 * unconfirmed_ and failed_, HideRowSettled moves settled rows between them, and TimeLeft estimates
 * from the rows done.
 */
#include "report/run_progress.h"

#include <algorithm>

#include "text/fixed_texts.h"

void RunProgress::FetchStarted(TimePoint at) {
  *this = {};
  phase_ = Phase::Fetch;
  started_ = at;
  page_ = 1;
}

void RunProgress::CheckStarted(TimePoint at) {
  // FetchStarted clears every field, so checking_ must be set after it.
  FetchStarted(at);
  checking_ = true;
}

void RunProgress::FetchPage(int pageOffset, int rows) {
  page_ = pageOffset / fixed::kPageStep + 1;
  fetchedRows_ = rows;
  retryAttempt_ = 0;
}

void RunProgress::FetchRetry(int pageOffset, int attempt, TimePoint retryAt) {
  page_ = pageOffset / fixed::kPageStep + 1;
  retryAttempt_ = attempt;
  retryAt_ = retryAt;
  // The retry's request is not sent yet; clearing keeps the old send time from showing until
  // FetchRequest.
  requestSent_ = {};
}

void RunProgress::FetchRequest(TimePoint at) {
  requestSent_ = at;
}

void RunProgress::FetchPageLost(const LostPage& lost) {
  lostPages_.push_back(lost);
}

void RunProgress::FetchEnded(int rows, TimePoint at) {
  fetchedRows_ = rows;
  retryAttempt_ = 0;
  requestSent_ = {};
  ended_ = at;
  phase_ = Phase::Rest;
}

void RunProgress::HideStarted(int ticked, TimePoint at) {
  *this = {};
  phase_ = Phase::Hide;
  started_ = at;
  lastFinished_ = at;
  ticked_ = ticked;
}

void RunProgress::HideRowStarted(TimePoint at) {
  ++reached_;
  pausing_ = false;
  rowStarted_ = at;
}

void RunProgress::HideRowFinished(bool hidden, TimePoint at, const TransferFailure& failure) {
  ++(hidden ? hidden_ : failure.unconfirmed ? unconfirmed_ : failed_);
  lastFinished_ = at;
  if (rowStarted_ != TimePoint{}) {
    // The row's pause, when it had one, was reported after it was reached and ended before its request.
    const TimePoint sent = pausing_ ? std::clamp(pauseEnds_, rowStarted_, std::max(at, rowStarted_)) : rowStarted_;
    pausedTime_ += std::chrono::duration_cast<Duration>(sent - rowStarted_);
    requestTime_ += std::max(Duration(0), std::chrono::duration_cast<Duration>(at - sent));
  }
  if (!hidden && failure.confirmedBefore) ++failedConfirmedBefore_;
  // Overwritten on each row, so only the last row counts.
  loginExpired_ = failure.kind == TransferFailure::Kind::LoginPage;
}

bool RunProgress::Waiting(TimePoint now, TimePoint* since) const {
  if (phase_ != Phase::Hide || reached_ <= done() || rowStarted_ == TimePoint{}) return false;
  // After a pause the request goes out when the pause ends.
  const TimePoint sent = pausing_ ? pauseEnds_ : rowStarted_;
  if (now < sent) return false;
  if (since) *since = sent;
  return true;
}

void RunProgress::HidePause(TimePoint pauseEnds, bool slowingDown) {
  pausing_ = true;
  slowingDown_ = slowingDown;
  pauseEnds_ = pauseEnds;
}

void RunProgress::HideEnded(int hidden, int failed, TimePoint at) {
  // The run's totals replace the counts; unconfirmed_ is kept.
  hidden_ = hidden;
  failed_ = failed;
  pausing_ = false;
  ended_ = at;
  phase_ = Phase::Rest;
}

void RunProgress::HideCheckStarted(int rows) {
  settling_ = rows;
  checkEnded_ = false;
  pausing_ = false;
  page_ = 1;
}

void RunProgress::HideRowSettled(Settlement how, bool hidden, const TransferFailure& failure) {
  if (how == Settlement::Unsettled) return;
  // Where the row was counted until now.
  if (how == Settlement::HiddenBefore) {
    --failed_;
    if (failure.confirmedBefore) --failedConfirmedBefore_;
  } else {
    --unconfirmed_;
  }
  ++(hidden ? hidden_ : failure.unconfirmed ? unconfirmed_ : failed_);
  if (!hidden && failure.confirmedBefore) ++failedConfirmedBefore_;
  if (how == Settlement::Unlisted || how == Settlement::HiddenBefore) ++confirmedByList_;
  if (how == Settlement::HiddenBefore) ++hiddenBefore_;
  if (how == Settlement::Resent) ++resent_;
  if (failure.kind == TransferFailure::Kind::LoginPage) loginExpired_ = true;
}

void RunProgress::HideCheckEnded(const HideCheck& check) {
  checkEnded_ = true;
  hideCheck_ = check;
}

int RunProgress::ticked() const {
  return std::max(ticked_, reached_);
}

int RunProgress::unsent() const {
  return std::max(0, ticked() - done());
}

RunProgress::Duration RunProgress::TimeLeft(TimePoint now) const {
  const int remaining = std::max(0, ticked() - done());
  if (done() == 0 || remaining == 0) return Duration(0);
  // Example: 4 done in 8 s of requests, 10 ticked, 5 reached, 4 s paused so far, 3 s planned: 2 s
  // × 6 = 12 s, plus max(3 s, 1 s) × 5 = 15 s, giving 27 s.
  Duration left = requestTime_ / done() * remaining;
  if (now != TimePoint{} && pausing(now)) left += std::chrono::duration_cast<Duration>(pauseEnds_ - now);
  const int notReached = std::max(0, ticked() - reached_);
  left += std::max(plannedPause_, pausedTime_ / done()) * notReached;
  return std::max(left, Duration(1000));
}
