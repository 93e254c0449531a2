#include "report/run_progress.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

const RunProgress::TimePoint t0 = RunProgress::TimePoint{} + seconds(1000);

TransferFailure Failure(TransferFailure::Kind kind, bool confirmedBefore = false) {
  TransferFailure failure;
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
      p.HideRowFinished(false, at, Failure(TransferFailure::Kind::Reply));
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

// The pauses still to come are part of the estimate: 60 rows 10 s apart,
// each answered in 0.2 s, take ten minutes, never "7 s". Under the slowing
// mode the pauses the run made so far stand for those to come.
TEST(RunProgressTest, TimeLeftCountsThePausesStillToCome) {
  const milliseconds answer(200);
  const struct {
    const char* name;
    milliseconds planned;              // PlanPauses (0: not paced)
    std::vector<milliseconds> pauses;  // before rows 2, 3, ... (0: none)
    int rowsDone;
    milliseconds atLeast;
    milliseconds atMost;
  } cases[] = {
      // After row 1: 59 rows and 59 pauses.
      {"10 s interval, first row done", seconds(10), {}, 1, seconds(59 * 10), seconds(59 * 10 + 12)},
      {"10 s interval, 30 rows done", seconds(10), std::vector<milliseconds>(29, seconds(10)), 30, seconds(30 * 10),
       seconds(30 * 10 + 7)},
      {"not paced", milliseconds(0), {}, 1, seconds(11), seconds(12)},
      // The slowing mode paused 30 s before two of 4 rows: 15 s a row to come.
      {"slowing mode",
       milliseconds(0),
       {milliseconds(0), seconds(30), seconds(30)},
       4,
       seconds(6 * 15),
       seconds(6 * 15 + 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunProgress p;
    p.HideStarted(c.name == std::string("slowing mode") ? 10 : 60, t0);
    p.PlanPauses(c.planned);
    auto at = t0;
    for (int row = 0; row < c.rowsDone; ++row) {
      p.HideRowStarted(at);
      if (row > 0 && static_cast<size_t>(row - 1) < c.pauses.size() && c.pauses[row - 1].count() > 0) {
        p.HidePause(at + c.pauses[row - 1], c.planned.count() == 0);
        at += c.pauses[row - 1];
      }
      at += answer;
      p.HideRowFinished(true, at);
    }
    const auto left = p.TimeLeft(at);
    EXPECT_GE(left, c.atLeast);
    EXPECT_LE(left, c.atMost);
  }

  // In the middle of the second row's 10 s pause: 5 s of it, then 58 pauses and 59 answers.
  RunProgress p;
  p.HideStarted(60, t0);
  p.PlanPauses(seconds(10));
  p.HideRowStarted(t0);
  p.HideRowFinished(true, t0 + answer);
  p.HideRowStarted(t0 + answer);
  p.HidePause(t0 + answer + seconds(10));
  const auto left = p.TimeLeft(t0 + answer + seconds(5));
  EXPECT_GE(left, seconds(5 + 58 * 10));
  EXPECT_LE(left, seconds(5 + 58 * 10 + 12));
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
  p.HideRowFinished(false, t0, Failure(TransferFailure::Kind::Reply, true));
  p.HideRowFinished(false, t0, Failure(TransferFailure::Kind::Reply, true));
  p.HideRowFinished(false, t0, Failure(TransferFailure::Kind::Reply, false));
  EXPECT_EQ(p.failedConfirmedBefore(), 2);
  EXPECT_FALSE(p.loginExpired());
  p.HideRowFinished(false, t0, Failure(TransferFailure::Kind::LoginPage));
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
  TransferFailure reset = Failure(TransferFailure::Kind::Reset);
  reset.unconfirmed = true;
  TransferFailure refusedAgain = Failure(TransferFailure::Kind::Reply, true);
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
  TransferFailure stillUnclear = reset;
  stillUnclear.resent = true;
  p.HideRowSettled(Settlement::Resent, false, stillUnclear);
  TransferFailure neverSent = Failure(TransferFailure::Kind::Stopped);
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
