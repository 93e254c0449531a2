#include "harvest/check_hidden_answers.h"

#include <gtest/gtest.h>

#include "harvest/fetch_all_answers.h"
#include "selection/selection.h"
#include "site/site_pages.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
#include "support/site_fixture.h"
#include "text/fixed_texts.h"

namespace {

constexpr Control kList = Control::超级列表框1;

std::string PageLine(int offset) {
  return "GET /uhome/answer?filter=1&pn=" + std::to_string(offset) + " HTTP/1.0";
}

class CheckTest : public SiteFixture {
 protected:
  // 60 answers fetched; then answers 3 and 30 hidden on the site (row 3 as a
  // hide that read 隐藏失败 though the site hid it), row 5 a failure still listed.
  void SetUp() override {
    SiteFixture::SetUp();
    account = site::StandInSite::GenerateAccount("u", "pw", 60);
    LogIn(account);
    {
      RunRecorderScope fetch;
      FetchAllAnswers();
    }
    ASSERT_EQ(window.Rows().size(), 60u);
    window.ListSetCellText(kList, 3, 4, fixed::StatusHideFailed());
    window.ListSetCellText(kList, 5, 4, fixed::StatusHideFailed());
    account.answers[3].hidden = true;
    account.answers[30].hidden = true;
    site.AddAccount(account);
    site.ClearRequests();
    before = window.Rows();
  }

  std::vector<std::string> PageRequestLines() {
    std::vector<std::string> lines;
    for (const auto& r : RequestsTo("/uhome/answer")) lines.push_back(r.requestLine);
    return lines;
  }

  site::Account account;
  std::vector<MemoryWindowServices::Row> before;
};

// Only a check that read every page marks the rows the site no longer lists;
// rows still listed, and every row of an incomplete check, keep their status.
TEST_F(CheckTest, MarksRowsNoLongerListedOnlyWhenEveryPageWasRead) {
  struct Case {
    const char* name;
    site::Fault fault;
    FetchEnd end;
    std::vector<std::string> requests;
    bool marks;
  };
  site::Fault error;
  error.kind = site::FaultKind::ErrorStatus;
  error.pageOffset = 25;
  site::Fault login;
  login.kind = site::FaultKind::Redirect;
  login.location = "/passport?login";
  login.pageOffset = 25;
  // Another host (this machine by another name) that says the list has ended.
  test_support::RawHttpServer other(test_support::ScriptedReply::Answer(site::AnswerListPage({}, 0)));
  site::Fault elsewhere;
  elsewhere.kind = site::FaultKind::Redirect;
  elsewhere.location = "http://localhost:" + std::to_string(other.Port()) + "/uhome/answer?filter=1&pn=0";
  elsewhere.pageOffset = 0;
  site::Fault oddTitle;
  oddTitle.kind = site::FaultKind::WrongCounts;
  oddTitle.pageOffset = 25;
  const Case cases[] = {
      // 58 answers still listed: one request a page, the rows untouched until the end.
      {"every page read", {}, FetchEnd::EndMarker, {PageLine(0), PageLine(25), PageLine(50), PageLine(75)}, true},
      {"a page lost",
       error,
       FetchEnd::EndMarker,
       {PageLine(0), PageLine(25), PageLine(25), PageLine(25), PageLine(50), PageLine(75)},
       false},
      {"the login page", login, FetchEnd::NotLoggedIn, {PageLine(0), PageLine(25)}, false},
      {"an end marker from another host",
       elsewhere,
       FetchEnd::EndMarker,
       {PageLine(0), PageLine(0), PageLine(0), PageLine(25), PageLine(50), PageLine(75)},
       false},
      // The odd answer's id is read, so it is listed: nothing is missing.
      {"an answer without its title",
       oddTitle,
       FetchEnd::EndMarker,
       {PageLine(0), PageLine(25), PageLine(25), PageLine(25), PageLine(50), PageLine(75)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecorderScope run;
    site.ClearRequests();
    site.SetFault("/uhome/answer", c.fault);
    for (size_t row = 0; row < before.size(); ++row)
      window.ListSetCellText(kList, static_cast<int>(row), 4, before[row].cells[4]);

    CheckHiddenAnswers();

    EXPECT_EQ(PageRequestLines(), c.requests);
    const auto seen = run.observer.CheckEndSeen();
    ASSERT_TRUE(seen.has_value());
    EXPECT_EQ(seen->end, c.end);
    EXPECT_EQ(seen->marked, c.marks ? 2 : 0);
    const auto rows = window.Rows();
    ASSERT_EQ(rows.size(), before.size());
    for (size_t row = 0; row < rows.size(); ++row) {
      SCOPED_TRACE(row);
      const bool gone = c.marks && (row == 3 || row == 30);
      EXPECT_EQ(rows[row].cells[4], gone ? fixed::StatusUnlisted() : before[row].cells[4]);
      for (int column = 0; column < 4; ++column) EXPECT_EQ(rows[row].cells[column], before[row].cells[column]);
    }
    EXPECT_TRUE(window.IsEnabled(Control::按钮获取所有回答记录));
    EXPECT_TRUE(window.IsEnabled(Control::按钮隐藏选中回答记录));
    site.ClearFaults();
  }
}

// Unticking the hidden rows (Ctrl+R) also unticks the rows a check found gone,
// so that the next hide does not send them again.
TEST_F(CheckTest, RowsFoundGoneAreUntickedWithTheHiddenOnes) {
  RunRecorderScope run;
  CheckHiddenAnswers();
  for (int row = 0; row < 60; ++row) window.ListSetRowCheck(kList, row, 1);
  EXPECT_EQ(UntickHiddenRows(), 58);
  EXPECT_EQ(window.ListGetRowCheck(kList, 3), 0);
  EXPECT_EQ(window.ListGetRowCheck(kList, 30), 0);
  EXPECT_EQ(window.ListGetRowCheck(kList, 5), 1);
  SelectionCount = 0;
}

TEST_F(CheckTest, AStopMarksNothing) {
  RunRecorderScope run;
  run.clock.onWait = [] { RequestStop(); };
  site::Fault drop;
  drop.kind = site::FaultKind::Drop;
  drop.pageOffset = 25;
  site.SetFault("/uhome/answer", drop);

  CheckHiddenAnswers();

  ASSERT_TRUE(run.observer.CheckEndSeen().has_value());
  EXPECT_EQ(run.observer.CheckEndSeen()->end, FetchEnd::Stopped);
  EXPECT_EQ(run.observer.CheckEndSeen()->marked, 0);
  for (size_t row = 0; row < before.size(); ++row) EXPECT_EQ(window.Rows()[row].cells[4], before[row].cells[4]);
  ClearStop();
}

}  // namespace
