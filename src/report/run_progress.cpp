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

void RunProgress::HideRowStarted() {
  ++reached_;
  pausing_ = false;
}

void RunProgress::HideRowFinished(bool hidden, TimePoint at) {
  ++(hidden ? hidden_ : failed_);
  lastFinished_ = at;
}

void RunProgress::HidePause(TimePoint pauseEnds) {
  pausing_ = true;
  pauseEnds_ = pauseEnds;
}

void RunProgress::HideEnded(int hidden, int failed, TimePoint at) {
  hidden_ = hidden;
  failed_ = failed;
  pausing_ = false;
  ended_ = at;
  phase_ = Phase::Rest;
}

int RunProgress::ticked() const {
  return std::max(ticked_, reached_);
}

int RunProgress::unsent() const {
  return std::max(0, ticked() - done());
}

RunProgress::Duration RunProgress::TimeLeft() const {
  if (done() == 0) return Duration(0);
  const auto perRow = std::chrono::duration_cast<Duration>(lastFinished_ - started_) / done();
  return perRow * std::max(0, ticked() - done());
}
