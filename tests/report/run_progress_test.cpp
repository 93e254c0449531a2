#include "report/run_progress.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const RunProgress::TimePoint t0 = RunProgress::TimePoint{} + seconds(1000);

RowFailure Failure(RowFailure::Kind kind, bool confirmedBefore = false) {
  RowFailure failure;
  failure.kind = kind;
  failure.confirmedBefore = confirmedBefore;
  return failure;
}

// The estimate never says nothing is left while rows remain, and a pause under
// way is part of it.
TEST(RunProgressTest, TimeLeftCountsEveryRowLeftAndThePauseUnderWay) {
  const struct {
    const char* name;
    milliseconds perRow;  // what each done row took
    milliseconds pause;   // a pause begun after the rows done (0: none)
    milliseconds atLeast;
    milliseconds atMost;
  } cases[] = {
      {"rows done at once", milliseconds(0), milliseconds(0), seconds(1), seconds(1)},
      {"rows done in 1 ms", milliseconds(1), milliseconds(0), seconds(1), seconds(1)},
      {"a second a row", seconds(1), milliseconds(0), seconds(7), seconds(7)},
      {"a slowing pause", milliseconds(10), seconds(30), seconds(30), seconds(31)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunProgress p;
    p.HideStarted(10, t0);
    auto at = t0;
    for (int row = 0; row < 3; ++row) {
      p.HideRowStarted(at);
      at += c.perRow;
      p.HideRowFinished(false, at, Failure(RowFailure::Kind::Reply));
    }
    p.HideRowStarted(at);
    if (c.pause.count() > 0) p.HidePause(at + c.pause, true);
    ASSERT_TRUE(p.HasTimeLeft());
    const auto left = p.TimeLeft(at);
    EXPECT_GE(left, c.atLeast);
    EXPECT_LE(left, c.atMost);
  }

  RunProgress finished;
  finished.HideStarted(1, t0);
  finished.HideRowStarted(t0);
  finished.HideRowFinished(true, t0);
  EXPECT_EQ(finished.TimeLeft(t0), milliseconds(0)) << "no row left";
}

TEST(RunProgressTest, ARowWaitingForTheSiteIsToldFromWhenItsRequestWent) {
  RunProgress p;
  p.HideStarted(3, t0);
  RunProgress::TimePoint since;
  EXPECT_FALSE(p.Waiting(t0, &since)) << "no row reached";
  p.HideRowStarted(t0);
  ASSERT_TRUE(p.Waiting(t0 + seconds(12), &since));
  EXPECT_EQ(since, t0);
  p.HideRowFinished(true, t0 + seconds(12));
  EXPECT_FALSE(p.Waiting(t0 + seconds(13), &since)) << "the row is done";

  // After a pause the request goes out when the pause ends.
  p.HideRowStarted(t0 + seconds(13));
  p.HidePause(t0 + seconds(23));
  EXPECT_FALSE(p.Waiting(t0 + seconds(20), &since)) << "still pausing";
  ASSERT_TRUE(p.Waiting(t0 + seconds(25), &since));
  EXPECT_EQ(since, t0 + seconds(23));
}

TEST(RunProgressTest, RowsConfirmedBeforeAndAnExpiredLoginAreCounted) {
  RunProgress p;
  p.HideStarted(4, t0);
  p.HideRowFinished(false, t0, Failure(RowFailure::Kind::Reply, true));
  p.HideRowFinished(false, t0, Failure(RowFailure::Kind::Reply, true));
  p.HideRowFinished(false, t0, Failure(RowFailure::Kind::Reply, false));
  EXPECT_EQ(p.failedConfirmedBefore(), 2);
  EXPECT_FALSE(p.loginExpired());
  p.HideRowFinished(false, t0, Failure(RowFailure::Kind::LoginPage));
  EXPECT_TRUE(p.loginExpired());
  EXPECT_EQ(p.failed(), 4);

  p.HideStarted(1, t0);
  EXPECT_EQ(p.failedConfirmedBefore(), 0) << "a new run counts afresh";
  EXPECT_FALSE(p.loginExpired());
}

}  // namespace

// Unconfirmed rows are counted apart from failures, and the list's settling
// moves each row from where it was counted to where it ends.
TEST(RunProgressTest, UnconfirmedRowsAreCountedApartUntilTheListSettlesThem) {
  RowFailure reset = Failure(RowFailure::Kind::Reset);
  reset.unconfirmed = true;
  RowFailure refusedAgain = Failure(RowFailure::Kind::Reply, true);
  RunProgress p;
  p.HideStarted(6, t0);
  for (int row = 0; row < 5; ++row) p.HideRowStarted(t0);
  p.HideRowFinished(true, t0);
  p.HideRowFinished(false, t0, reset);
  p.HideRowFinished(false, t0, reset);
  p.HideRowFinished(false, t0, reset);
  p.HideRowFinished(false, t0, refusedAgain);
  EXPECT_EQ(p.hidden(), 1);
  EXPECT_EQ(p.failed(), 1);
  EXPECT_EQ(p.unconfirmed(), 3);
  EXPECT_EQ(p.failedConfirmedBefore(), 1);
  EXPECT_EQ(p.done(), 5);
  EXPECT_EQ(p.unsent(), 1);

  p.HideCheckStarted(4);
  EXPECT_TRUE(p.checkingList());
  p.HideRowSettled(Settlement::Unlisted, true);
  p.HideRowSettled(Settlement::HiddenBefore, true, refusedAgain);
  RowFailure stillUnclear = reset;
  stillUnclear.resent = true;
  p.HideRowSettled(Settlement::Resent, false, stillUnclear);
  RowFailure neverSent = Failure(RowFailure::Kind::Stopped);
  neverSent.stillListed = true;
  p.HideRowSettled(Settlement::NotSent, false, neverSent);
  HideCheck check;
  check.whole = true;
  check.rows = 4;
  p.HideCheckEnded(check);
  p.HideEnded(3, 1, t0);

  EXPECT_FALSE(p.checkingList());
  EXPECT_EQ(p.hidden(), 3);
  EXPECT_EQ(p.failed(), 1);
  EXPECT_EQ(p.unconfirmed(), 1);
  EXPECT_EQ(p.failedConfirmedBefore(), 0);
  EXPECT_EQ(p.confirmedByList(), 2);
  EXPECT_EQ(p.hiddenBefore(), 1);
  EXPECT_EQ(p.resent(), 1);
  EXPECT_EQ(p.done(), 5);
  EXPECT_EQ(p.unsent(), 1);
}
