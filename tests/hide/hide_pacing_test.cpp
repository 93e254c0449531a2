/*
 * Tests the pacing rules by feeding a string of request outcomes through one PaceKeeper and
 * checking the pause it asks for after each outcome. PausesFor turns each letter into a success
 * flag and a TransferFailure, records it, and reads PauseBeforeNext right away, so each expected
 * pause lines up with the outcome at the same position. The table covers no pacing, a fixed
 * interval, and the auto-slow back-off with its reset and its neutral outcomes.
 */
#include "hide/hide_pacing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Outcomes of the requests of one run: 'h' hidden, 'r' refused by the site
// (an answer that is not the confirmation), 'd' redirected, 't' timed out,
// 'c' connection refused.
std::vector<milliseconds> PausesFor(const HidePacing& pacing, const std::string& outcomes) {
  // One keeper serves the whole string, so refusals counted for earlier letters carry into later
  // ones.
  PaceKeeper keeper(pacing);
  std::vector<milliseconds> pauses;
  for (char c : outcomes) {
    TransferFailure failure;
    switch (c) {
      case 'r':
        failure.kind = TransferFailure::Kind::Reply;
        break;
      case 'd':
        failure.kind = TransferFailure::Kind::Redirected;
        break;
      case 't':
        failure.kind = TransferFailure::Kind::TimedOut;
        break;
      case 'c':
        failure.kind = TransferFailure::Kind::Refused;
        break;
      // 'h' keeps the default failure kind; only the success flag passed to Record marks it.
      default:
        break;
    }
    // Record comes first, so each pause read reflects the outcome just recorded.
    keeper.Record(c == 'h', failure);
    pauses.push_back(keeper.PauseBeforeNext());
  }
  return pauses;
}

TEST(PaceKeeperTest, PausesAfterEachOutcome) {
  const milliseconds none(0);
  // Worked from the nine-refusal case: the third refusal gives 30 s, then 60, 120, 240 and 480 s;
  // the eighth would double to 960 s but is held at cap.
  const milliseconds s30(30'000), s60(60'000), s120(120'000), s240(240'000), s480(480'000), cap(600'000);
  const HidePacing slow{HidePacing::Mode::AutoSlow, {}};
  struct Case {
    const char* name;
    HidePacing pacing;
    std::string outcomes;
    std::vector<milliseconds> pauses;
  };
  const std::vector<Case> cases = {
      {"no pacing, even while refused", {}, "rrrrh", {none, none, none, none, none}},
      {"fixed interval whatever comes",
       {HidePacing::Mode::Fixed, milliseconds(3000)},
       "hrt",
       {milliseconds(3000), milliseconds(3000), milliseconds(3000)}},
      {"slowing starts at the third refusal in a row", slow, "hrrrh", {none, none, none, s30, none}},
      {"each further refusal doubles, up to ten minutes",
       slow,
       "rrrrrrrrr",
       {none, none, s30, s60, s120, s240, s480, cap, cap}},
      {"a success starts the count again", slow, "rrhrrr", {none, none, none, none, none, s30}},
      {"redirects count as refusals", slow, "ddd", {none, none, s30}},
      {"time-outs and dropped connections neither count nor reset", slow, "rrtcr", {none, none, none, none, s30}},
      {"a time-out keeps the pause the refusals brought", slow, "rrrt", {none, none, s30, s30}},
  };
  for (const Case& c : cases) {
    // The trace names the failing case, since all cases share one assertion.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PausesFor(c.pacing, c.outcomes), c.pauses);
  }
}

}  // namespace
