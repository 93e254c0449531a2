#include "harvest/fetch_all_answers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "harvest/page_reader.h"
#include "http/recording_inet.h"
#include "net/simple_get.h"
#include "report/outcome_words.h"
#include "report/reply_judge.h"
#include "selection/selection.h"
#include "site/site_pages.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
#include "support/site_fixture.h"
#include "text/fixed_texts.h"

namespace {

Text G(const char* utf8) {
  return GbkFromUtf8(utf8);
}

std::string PageLine(int offset) {
  return "GET /uhome/answer?filter=1&pn=" + std::to_string(offset) + " HTTP/1.0";
}

class FetchTest : public SiteFixture {
 protected:
  std::string Caption(Control c) { return Utf8FromGbk(window.GetCaption(c)); }

  // Every row as the account's answers say it should read, in order.
  void ExpectRowsMatch(const std::vector<site::Answer>& answers) {
    auto rows = window.Rows();
    ASSERT_EQ(rows.size(), answers.size());
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(rows[i].cells[0], DecimalText(static_cast<long long>(i) + 1));
      EXPECT_EQ(rows[i].cells[1], answers[i].title);
      EXPECT_EQ(rows[i].cells[2], answers[i].id);
      EXPECT_EQ(rows[i].cells[3], answers[i].checkCode);
      EXPECT_EQ(rows[i].cells[4], fixed::StatusFetched());
      EXPECT_EQ(rows[i].check, 0);
    }
  }

  void ExpectButtonsBack() {
    EXPECT_TRUE(window.IsEnabled(Control::按钮获取所有回答记录));
    EXPECT_TRUE(window.IsEnabled(Control::按钮隐藏选中回答记录));
    EXPECT_EQ(window.GetCaption(Control::按钮获取所有回答记录), fixed::FetchCaption());
  }

  std::vector<std::string> PageRequestLines() {
    std::vector<std::string> lines;
    for (const auto& r : RequestsTo("/uhome/answer")) lines.push_back(r.requestLine);
    return lines;
  }

  // A run stopped at the second page: its first request was the last one
  // sent, the first page's rows stay, and the end steps were done.
  void ExpectStoppedAtTheSecondPage() {
    EXPECT_EQ(PageRequestLines(), (std::vector<std::string>{PageLine(0), PageLine(0), PageLine(25)}));
    EXPECT_EQ(window.Rows().size(), 25u);
    EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::Stopped);
    ExpectButtonsBack();
  }

  // Pauses between tries pass at once; what the run reports is recorded.
  RunRecorderScope run;
};

TEST_F(FetchTest, AccountsOfManySizes) {
  for (int n : {0, 25, 61, 10000}) {
    SCOPED_TRACE(n);
    site.ClearRequests();
    auto account = site::StandInSite::GenerateAccount("user" + std::to_string(n), "pw", n);
    LogIn(account);

    FetchAllAnswers();

    ExpectRowsMatch(account.answers);
    ExpectButtonsBack();
    const int pages = (n + 24) / 25;
    // Two requests for every page of answers, one for the page with the end marker.
    EXPECT_EQ(RequestsTo("/uhome/answer").size(), static_cast<size_t>(2 * pages + 1));
    if (n == 0) {
      EXPECT_EQ(Caption(Control::分组框1), "");  // the end marker came first: no page was counted
    } else {
      EXPECT_EQ(Caption(Control::分组框1), "回答记录列表(" + std::to_string(n) + ")");
    }
  }
}

TEST_F(FetchTest, RunDisablesButtonsAndAsksForPagesInSteps) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  window.TakeLog();
  FetchAllAnswers();
  auto log = window.TakeLog();
  ASSERT_GE(log.size(), 4u);
  EXPECT_EQ(log[0], "ListDeleteAllRows 超级列表框1");
  EXPECT_EQ(log[1], "SetEnabled 按钮获取所有回答记录 0");
  EXPECT_EQ(log[2], "SetEnabled 按钮隐藏选中回答记录 0");
  EXPECT_EQ(log[3], "SetCaption 按钮获取所有回答记录 获取中...");
  std::vector<std::string> lines;
  for (const auto& r : RequestsTo("/uhome/answer")) lines.push_back(r.requestLine);
  const std::vector<std::string> expected = {
      "GET /uhome/answer?filter=1&pn=0 HTTP/1.0", "GET /uhome/answer?filter=1&pn=0 HTTP/1.0",
      "GET /uhome/answer?filter=1&pn=25 HTTP/1.0", "GET /uhome/answer?filter=1&pn=25 HTTP/1.0",
      "GET /uhome/answer?filter=1&pn=50 HTTP/1.0"};
  EXPECT_EQ(lines, expected);
}

// A page that holds neither the end marker nor whole answers is asked for
// again, 1 s and 3 s later; given up, the run goes on with the next page and
// the page is reported lost with its reason, so the list never passes for whole.
TEST_F(FetchTest, BrokenPageIsAskedForAgainAndReportedLostWhenItStaysBroken) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    site::Fault fault;
    const char* reason;  // what the lost page's reason holds
  };
  auto fault = [](site::FaultKind kind) {
    site::Fault f;
    f.kind = kind;
    f.pageOffset = 25;
    return f;
  };
  site::Fault elsewhere = fault(site::FaultKind::Redirect);
  elsewhere.location = "/moved";
  const Case cases[] = {
      {"error status", fault(site::FaultKind::ErrorStatus), "HTTP 500"},
      {"redirect", elsewhere, "/moved, HTTP 404"},
      {"reset mid-body", fault(site::FaultKind::ResetMidBody), "连接被重置, 页面只收到一部分"},
  };
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  for (const Case& c : cases) {
    for (const bool forGood : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (forGood ? ", for good" : ", once"));
      RunRecorderScope caseRun;
      site.ClearRequests();
      site::Fault f = c.fault;
      f.times = forGood ? -1 : 1;
      site.SetFault("/uhome/answer", f);

      FetchAllAnswers();

      const size_t rows = forGood ? 35 : 60;
      ASSERT_EQ(window.Rows().size(), rows);
      for (size_t i = 0; i < rows; ++i) {
        const size_t answer = forGood && i >= 25 ? i + 25 : i;
        EXPECT_EQ(window.Rows()[i].cells[2], account.answers[answer].id);
        EXPECT_EQ(window.Rows()[i].cells[3], account.answers[answer].checkCode);
      }
      // The second page's requests: a first read, then the read for rows; a
      // broken read is asked again up to twice.
      std::vector<std::string> secondPage(3, PageLine(25));
      std::vector<std::string> expected{PageLine(0), PageLine(0)};
      expected.insert(expected.end(), secondPage.begin(), secondPage.end());
      for (const std::string& line : {PageLine(50), PageLine(50), PageLine(75)}) expected.push_back(line);
      EXPECT_EQ(PageRequestLines(), expected);
      if (forGood) {
        EXPECT_EQ(caseRun.clock.Waits(), (std::vector<milliseconds>{milliseconds(1000), milliseconds(3000)}));
        const auto lost = caseRun.observer.Lost();
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].pageOffset, 25);
        EXPECT_NE(Utf8FromGbk(lost[0].reason).find(c.reason), std::string::npos) << Utf8FromGbk(lost[0].reason);
        const std::string outcome = Utf8FromGbk(DescribeFetchOutcome(FetchEnd::EndMarker, 75, lost));
        EXPECT_EQ(outcome.rfind("列表不完整: 第 2 页 (pn=25) 未能读取 (", 0), 0u) << outcome;
      } else {
        EXPECT_EQ(caseRun.clock.Waits(), std::vector<milliseconds>{milliseconds(1000)});
        EXPECT_TRUE(caseRun.observer.Lost().empty());
      }
      EXPECT_EQ(caseRun.observer.FetchEndSeen(), FetchEnd::EndMarker);
      EXPECT_EQ(Caption(Control::分组框1), "回答记录列表(" + std::to_string(rows) + ")");
      ExpectButtonsBack();
      site.ClearFaults();
    }
  }
}

// A redirect is no fault in itself (a site may send http on to https): the
// page it ends on counts, here the answers of the page asked for.
TEST_F(FetchTest, RedirectToTheAnswerPageIsFollowed) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  site.AddStaticRoute("/moved", site.AnswerPage(site.Session("u"), 25));
  site::Fault moved;
  moved.kind = site::FaultKind::Redirect;
  moved.location = "/moved";
  moved.pageOffset = 25;
  site.SetFault("/uhome/answer", moved);

  FetchAllAnswers();

  ExpectRowsMatch(account.answers);
  EXPECT_TRUE(run.observer.Lost().empty());
  EXPECT_TRUE(run.clock.Waits().empty());
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::EndMarker);
}

// A page request that ends on the login page, sent there or served the login
// form in place of the list, ends the run at once: no try again, no next page.
TEST_F(FetchTest, LoginPageEndsTheRunAtOnce) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  struct Case {
    const char* name;
    int pageOffset;
    const char* location;
    std::vector<std::string> requests;
  };
  const char* login = "/passport?login&tpl=zd&u=http%3A%2F%2F127.0.0.1%2Fuhome%2Fanswer";
  const Case cases[] = {
      {"first page", 0, login, {PageLine(0)}},
      {"second page", 25, login, {PageLine(0), PageLine(0), PageLine(25)}},
      // The address alone tells, whatever the page there holds.
      {"login path without the form", 0, "/passport/expired", {PageLine(0)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecorderScope caseRun;
    site.ClearRequests();
    site::Fault fault;
    fault.kind = site::FaultKind::Redirect;
    fault.location = c.location;
    fault.pageOffset = c.pageOffset;
    site.SetFault("/uhome/answer", fault);

    FetchAllAnswers();

    EXPECT_EQ(PageRequestLines(), c.requests);
    EXPECT_EQ(window.Rows().size(), static_cast<size_t>(c.pageOffset));
    EXPECT_TRUE(caseRun.clock.Waits().empty());
    EXPECT_EQ(caseRun.observer.FetchEndSeen(), FetchEnd::NotLoggedIn);
    ExpectButtonsBack();
    site.ClearFaults();
  }
  // The login form itself, at the list's own address.
  RunRecorderScope formRun;
  site.ClearRequests();
  site.AddStaticRoute("/uhome/answer", site::LoginPage("/passport?login", {}));
  FetchAllAnswers();
  EXPECT_EQ(PageRequestLines(), (std::vector<std::string>{PageLine(0)}));
  EXPECT_TRUE(window.Rows().empty());
  EXPECT_EQ(formRun.observer.FetchEndSeen(), FetchEnd::NotLoggedIn);
  EXPECT_EQ(Utf8FromGbk(DescribeFetchEnd(FetchEnd::NotLoggedIn, 0)).rfind("未登录或登录已过期", 0), 0u);

  // A list page with a login box of its own is still the list.
  const Text box = site::LoginPage("/passport?login", {});
  Text withBox = site.AnswerPage(site.Session("u"), 0);
  withBox.insert(withBox.find("<ul"), box.substr(box.find("<form")));
  EXPECT_FALSE(IsLoginPage("http://127.0.0.1/uhome/answer?filter=1&pn=0", withBox));
  EXPECT_TRUE(IsLoginPage("http://127.0.0.1/uhome/answer?filter=1&pn=0", box));
  EXPECT_TRUE(IsLoginPage("https://wappass.baidu.com/passport?login&tpl=zd", "<html></html>"));
}

// A site that serves the same page whatever "pn" asks for would fill the list
// for ever: the repeated page ends the run with the first page's rows alone.
TEST_F(FetchTest, SamePageForEveryOffsetEndsTheRun) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  site::Fault fault;
  fault.kind = site::FaultKind::SamePage;
  site.SetFault("/uhome/answer", fault);

  FetchAllAnswers();

  ASSERT_EQ(window.Rows().size(), 25u);
  for (size_t i = 0; i < 25; ++i) EXPECT_EQ(window.Rows()[i].cells[2], account.answers[i].id);
  EXPECT_EQ(PageRequestLines(), (std::vector<std::string>{PageLine(0), PageLine(0), PageLine(25), PageLine(25)}));
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::RepeatedPage);
  ExpectButtonsBack();
}

TEST_F(FetchTest, TitlesAreStoredByteForByte) {
  site::Account account = site::StandInSite::GenerateAccount("u", "pw", 3);
  account.answers[0].title = "a &lt;b&gt; &amp; &#20013; <i>x</i>";
  account.answers[1].title = G("中文　标题 ，全角");
  account.answers[2].title = " spaced  ";
  LogIn(account);
  FetchAllAnswers();
  ExpectRowsMatch(account.answers);
}

TEST_F(FetchTest, SecondRunClearsRowsAndKeepsSelectionCount) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  FetchAllAnswers();
  window.ListSetRowCheck(Control::超级列表框1, 0, 1);
  SelectionCount = 7;
  FetchAllAnswers();
  auto rows = window.Rows();
  ASSERT_EQ(rows.size(), 30u);
  EXPECT_EQ(rows[0].check, 0);
  EXPECT_EQ(SelectionCount.load(), 7);
  // The first hand tick afterwards shows as the old count plus one.
  window.SetRowCheckChangedHandler(OnRowCheckChanged);
  window.ClickRowCheckBox(3);
  window.RunQueuedEvents();
  EXPECT_EQ(Caption(Control::分组框1), "回答记录列表(8/30)");
  SelectionCount = 0;
}

// The site sends a visitor without a session to its login page: no rows, and
// the run does not end as a complete (empty) list.
TEST_F(FetchTest, WithoutSessionTheRunEndsWithoutRowsAndNotAsAWholeList) {
  site.AddAccount(site::StandInSite::GenerateAccount("u", "pw", 30));
  FetchAllAnswers();
  EXPECT_TRUE(window.Rows().empty());
  EXPECT_GE(RequestsTo("/uhome/answer").size(), 1u);
  EXPECT_NE(run.observer.FetchEndSeen(), FetchEnd::EndMarker);
  ExpectButtonsBack();
}

// Sites that never send the end marker: every run ends, with the buttons back.
TEST_F(FetchTest, RunEndsWhenTheSiteNeverSendsTheEndMarker) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 1000));
  struct Case {
    const char* name;
    site::FaultKind kind;
    size_t maxRequests;
  };
  const Case cases[] = {
      // Error pages hold neither the marker nor answers.
      {"error status", site::FaultKind::ErrorStatus, 3 * kMaxFruitlessPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecorderScope caseRun;
    site.ClearRequests();
    site::Fault fault;
    fault.kind = c.kind;
    site.SetFault("/uhome/answer", fault);
    FetchAllAnswers();
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_EQ(RequestsTo("/uhome/answer").size(), c.maxRequests);
    EXPECT_EQ(caseRun.observer.FetchEndSeen(), FetchEnd::NoAnswers);
    EXPECT_EQ(caseRun.observer.Lost().size(), static_cast<size_t>(kMaxFruitlessPages));
    ExpectButtonsBack();
  }
}

TEST_F(FetchTest, RefusedConnectionsEndTheRunAfterThreeTries) {
  const int port = site.Port();
  site.Stop();
  SetSite(LocalSiteConfig(port));
  const auto start = std::chrono::steady_clock::now();
  FetchAllAnswers();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_TRUE(window.Rows().empty());
  EXPECT_EQ(run.clock.Waits(),
            (std::vector<std::chrono::milliseconds>{kPageRetryWaits.begin(), kPageRetryWaits.end()}));
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::Unreachable);
  ExpectButtonsBack();
}

// A page whose connection drops before a byte comes back is asked for again,
// 1 s and then 3 s later; only a third drop ends the run, and it says so.
TEST_F(FetchTest, DroppedPageIsAskedForAgain) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    int drops;
    size_t rows;
    std::vector<milliseconds> waits;
    FetchEnd end;
    std::vector<std::string> requests;
  };
  const std::vector<Case> cases = {
      {"dropped once",
       1,
       60,
       {milliseconds(1000)},
       FetchEnd::EndMarker,
       {PageLine(0), PageLine(0), PageLine(25), PageLine(25), PageLine(25), PageLine(50), PageLine(50), PageLine(75)}},
      {"dropped twice",
       2,
       60,
       {milliseconds(1000), milliseconds(3000)},
       FetchEnd::EndMarker,
       {PageLine(0), PageLine(0), PageLine(25), PageLine(25), PageLine(25), PageLine(25), PageLine(50), PageLine(50),
        PageLine(75)}},
      {"dropped for good",
       -1,
       25,
       {milliseconds(1000), milliseconds(3000)},
       FetchEnd::Unreachable,
       {PageLine(0), PageLine(0), PageLine(25), PageLine(25), PageLine(25)}},
  };
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecorderScope caseRun;
    site.ClearRequests();
    site::Fault fault;
    fault.kind = site::FaultKind::Drop;
    fault.pageOffset = 25;
    fault.times = c.drops;
    site.SetFault("/uhome/answer", fault);

    FetchAllAnswers();

    ASSERT_EQ(window.Rows().size(), c.rows);
    for (size_t i = 0; i < c.rows; ++i) EXPECT_EQ(window.Rows()[i].cells[2], account.answers[i].id);
    EXPECT_EQ(PageRequestLines(), c.requests);
    EXPECT_EQ(caseRun.clock.Waits(), c.waits);
    EXPECT_EQ(caseRun.observer.FetchEndSeen(), c.end);
    EXPECT_EQ(Caption(Control::分组框1), "回答记录列表(" + std::to_string(c.rows) + ")");
    ExpectButtonsBack();
    site.ClearFaults();
  }
}

TEST_F(FetchTest, RunWithoutFaultsReportsItsPagesAndTheEndMarker) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  FetchAllAnswers();
  EXPECT_EQ(run.observer.Pages(), (std::vector<int>{0, 25, 50}));
  EXPECT_TRUE(run.clock.Waits().empty());
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::EndMarker);
  EXPECT_EQ(run.observer.FetchRows(), 30);
}

// A stop cuts the page request in flight at once, asks for nothing further,
// keeps the rows so far and does the end steps.
TEST_F(FetchTest, StopCutsAStalledPageAndKeepsTheRowsSoFar) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  site::Fault fault;
  fault.kind = site::FaultKind::Stall;
  fault.pageOffset = 25;
  site.SetFault("/uhome/answer", fault);

  std::thread fetch([] { FetchAllAnswers(); });
  // Wait until the stalled request has reached the site.
  ASSERT_TRUE(WaitForRequests("/uhome/answer", 3));
  ASSERT_EQ(RequestsTo("/uhome/answer").size(), 3u);
  const auto stopAt = std::chrono::steady_clock::now();
  RequestStop();
  fetch.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(1));
  ExpectStoppedAtTheSecondPage();
}

TEST_F(FetchTest, StopDuringTheWaitBeforeATryAsksForNothingMore) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  site::Fault fault;
  fault.kind = site::FaultKind::Drop;
  fault.pageOffset = 25;
  site.SetFault("/uhome/answer", fault);
  run.clock.onWait = [] { RequestStop(); };

  FetchAllAnswers();
  ExpectStoppedAtTheSecondPage();
}

TEST_F(FetchTest, StalledPageEndsTheRun) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  SetSimpleGetStallSeconds(1);
  site::Fault fault;
  fault.kind = site::FaultKind::Stall;
  site.SetFault("/uhome/answer", fault);
  FetchAllAnswers();
  EXPECT_TRUE(window.Rows().empty());
  ExpectButtonsBack();
}

// A page whose three lists disagree is read answer by answer: an answer
// missing a part costs that answer alone, named with its page, and the list
// is incomplete by that many; an extra fragment outside every answer costs
// nothing, and no answer gets a neighbour's check code or title.
// Two odd answers side by side: one whose title follows its own id, then one
// whose title is half marked up. Read answer by answer, the first one's title
// would pass for the second's; neither is listed, and no row gets a title that
// is not its own (a keyword would tick, and a hide remove, the wrong answer).
TEST_F(FetchTest, TwoOddAnswersSideBySideGetNoNeighboursTitle) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  const auto title = [](int n, bool halfMarked) {
    return "<p><a " + fixed::TitleLeft() + "title " + DecimalText(n) +
           (halfMarked ? Text(" </a></p>") : fixed::TitleRight()) + ">\n";
  };
  const auto idAndCode = [](int n) {
    return "<a class=\"op-hide" + fixed::AnswerIdLeft() + "90" + DecimalText(n) + fixed::CheckCodeLeft() + "c" +
           DecimalText(n) + fixed::CheckCodeRight() + "x\"></span></a>\n";
  };
  Text page = "<ul>\n";
  page += title(0, false) + idAndCode(0);
  page += idAndCode(1) + title(1, false);
  page += title(2, true) + idAndCode(2);
  page += title(3, false) + idAndCode(3);
  page += "</ul>\n";
  site.AddStaticRoute("/mixed", page);
  site::Fault moved;
  moved.kind = site::FaultKind::Redirect;
  moved.location = "/mixed";
  moved.pageOffset = 0;
  site.SetFault("/uhome/answer", moved);

  FetchAllAnswers();

  std::vector<std::string> listed;
  for (const auto& row : window.Rows()) {
    if (row.cells[2].size() != 3 || row.cells[2].rfind("90", 0) != 0) continue;
    listed.push_back(row.cells[2]);
    EXPECT_EQ(Utf8FromGbk(row.cells[1]), "title " + row.cells[2].substr(2));
  }
  EXPECT_EQ(listed, (std::vector<std::string>{"900", "903"}));
}

TEST_F(FetchTest, OneOddAnswerCostsThatAnswerNotThePage) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    site::FaultKind kind;
    int times;
    size_t requests;  // for the second page: its first read, then its reads for rows
    std::vector<milliseconds> waits;
    bool lostOne;  // the odd answer stays unreadable on every read
  };
  const Case cases[] = {
      {"a title marked up differently on every read",
       site::FaultKind::WrongCounts,
       -1,
       4,
       {milliseconds(1000), milliseconds(3000)},
       true},
      // The first read for rows meets it, the second is whole.
      {"a title marked up differently once", site::FaultKind::WrongCounts, 2, 3, {milliseconds(1000)}, false},
      // Ahead of the first answer: paired by order, every answer would get its neighbour's code.
      {"a check code outside every answer", site::FaultKind::ExtraCode, -1, 2, {}, false},
  };
  auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
  LogIn(account);
  // The stand-in breaks the middle answer of the page (pn=25: the 13th, answer 37).
  const size_t odd = 37;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecorderScope caseRun;
    site.ClearRequests();
    site::Fault fault;
    fault.kind = c.kind;
    fault.pageOffset = 25;
    fault.times = c.times;
    site.SetFault("/uhome/answer", fault);

    FetchAllAnswers();

    std::vector<site::Answer> expected = account.answers;
    if (c.lostOne) expected.erase(expected.begin() + odd);
    ExpectRowsMatch(expected);
    std::vector<std::string> lines{PageLine(0), PageLine(0)};
    lines.insert(lines.end(), c.requests, PageLine(25));
    for (const std::string& line : {PageLine(50), PageLine(50), PageLine(75)}) lines.push_back(line);
    EXPECT_EQ(PageRequestLines(), lines);
    EXPECT_EQ(caseRun.clock.Waits(), c.waits);
    EXPECT_EQ(caseRun.observer.FetchEndSeen(), FetchEnd::EndMarker);
    const auto lost = caseRun.observer.Lost();
    if (c.lostOne) {
      ASSERT_EQ(lost.size(), 1u);
      EXPECT_EQ(lost[0].pageOffset, 25);
      EXPECT_EQ(lost[0].unreadableAnswers, 1);
      EXPECT_FALSE(FetchComplete(FetchEnd::EndMarker, lost));
      EXPECT_EQ(Utf8FromGbk(DescribeFetchOutcome(FetchEnd::EndMarker, 75, lost)),
                "列表不完整: 第 2 页有 1 条回答无法读取");
    } else {
      EXPECT_TRUE(lost.empty());
    }
    EXPECT_EQ(Caption(Control::分组框1), "回答记录列表(" + std::to_string(expected.size()) + ")");
    ExpectButtonsBack();
    site.ClearFaults();
  }
}

// Read answer by answer, a page whose titles follow their ids would give
// each answer its neighbour's title: such a page is given up whole instead.
TEST_F(FetchTest, APageLaidOutOtherwiseIsNotReadAnswerByAnswer) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  Text page = "<ul>\n";
  for (int i = 0; i < 3; ++i) {
    const Text n = DecimalText(i);
    page += "<a class=\"op-hide" + fixed::AnswerIdLeft() + "90" + n + fixed::CheckCodeLeft() + "c" + n +
            fixed::CheckCodeRight() + "x\"></span></a>\n";
    // The second answer's title line is marked up differently.
    page += "<p><a " + fixed::TitleLeft() + "title " + n + (i == 1 ? Text(" </a></p>") : fixed::TitleRight()) + ">\n";
  }
  page += "</ul>\n";
  site.AddStaticRoute("/titles-after", page);
  site::Fault moved;
  moved.kind = site::FaultKind::Redirect;
  moved.location = "/titles-after";
  moved.pageOffset = 0;
  site.SetFault("/uhome/answer", moved);

  FetchAllAnswers();

  // The page of pn=25 alone: its 5 answers.
  EXPECT_EQ(window.Rows().size(), 5u);
  const auto lost = run.observer.Lost();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].pageOffset, 0);
  EXPECT_EQ(lost[0].unreadableAnswers, 0);
  EXPECT_NE(Utf8FromGbk(lost[0].reason).find("数目不一致"), std::string::npos) << Utf8FromGbk(lost[0].reason);
}

// A zero byte ends a text: in a page body it becomes a space first, so the
// page's answers all come through, the title with a space in its place.
TEST_F(FetchTest, AZeroByteInATitleCostsNothing) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 30);
  LogIn(account);
  Text page = site.AnswerPage(site.Session("u"), 0);
  const Text& third = account.answers[2].title;
  const size_t at = page.find(fixed::TitleLeft() + third);
  ASSERT_NE(at, Text::npos);
  page.insert(at + fixed::TitleLeft().size(), 1, '\0');
  account.answers[2].title.insert(0, 1, ' ');
  site.AddStaticRoute("/zero", page);
  site::Fault moved;
  moved.kind = site::FaultKind::Redirect;
  moved.location = "/zero";
  moved.pageOffset = 0;
  site.SetFault("/uhome/answer", moved);

  FetchAllAnswers();

  ExpectRowsMatch(account.answers);
  EXPECT_TRUE(run.observer.Lost().empty());
  EXPECT_TRUE(run.clock.Waits().empty());
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::EndMarker);
}

// Only the site's own host is heard. A page sent on to another host that
// carries the end marker does not end the list: that page is lost, with the
// reason, the pages after it are read, and the list is incomplete.
TEST_F(FetchTest, AnEndMarkerFromAnotherHostEndsNothing) {
  test_support::RawHttpServer other(test_support::ScriptedReply::Answer(site::AnswerListPage({}, 0)));
  const std::string port = std::to_string(other.Port());
  // The same machine by another name, and by the same name on another port:
  // each a server of its own to the transport.
  for (const std::string host : {"localhost", "127.0.0.1"}) {
    SCOPED_TRACE(host);
    const size_t before = other.Requests().size();
    const size_t lostBefore = run.observer.Lost().size();
    auto account = site::StandInSite::GenerateAccount("u", "pw", 60);
    LogIn(account);
    site::Fault elsewhere;
    elsewhere.kind = site::FaultKind::Redirect;
    elsewhere.location = "http://" + host + ":" + port + "/uhome/answer?filter=1&pn=0";
    elsewhere.pageOffset = 25;
    site.SetFault("/uhome/answer", elsewhere);

    FetchAllAnswers();
    site.ClearFaults();

    ASSERT_EQ(other.Requests().size() - before, 3u);
    ASSERT_EQ(window.Rows().size(), 35u);
    for (size_t i = 0; i < 35; ++i) EXPECT_EQ(window.Rows()[i].cells[2], account.answers[i < 25 ? i : i + 25].id);
    EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::EndMarker);
    auto lost = run.observer.Lost();
    lost.erase(lost.begin(), lost.begin() + static_cast<std::ptrdiff_t>(lostBefore));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].pageOffset, 25);
    EXPECT_NE(Utf8FromGbk(lost[0].reason).find(host + ":" + port), std::string::npos) << Utf8FromGbk(lost[0].reason);
    EXPECT_NE(Utf8FromGbk(lost[0].reason).find("不是网站自己的主机 127.0.0.1"), std::string::npos);
    EXPECT_FALSE(FetchComplete(FetchEnd::EndMarker, lost));
  }
}

// A list that goes on past any real account ends, with its reason, before
// it eats the memory; the limit is lowered here to 100 answers.
TEST_F(FetchTest, AListLongerThanAnyAccountEnds) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 1000));
  const int before = SetMaxListedAnswers(100);
  FetchAllAnswers();
  SetMaxListedAnswers(before);
  EXPECT_EQ(window.Rows().size(), 100u);
  EXPECT_EQ(run.observer.Pages(), (std::vector<int>{0, 25, 50, 75}));
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::TooManyAnswers);
  EXPECT_EQ(Utf8FromGbk(DescribeFetchOutcome(FetchEnd::TooManyAnswers, 75, {})),
            "网站列出的回答超过 1,000,000 条, 已停止; 列表可能不完整");
  EXPECT_EQ(MaxListedAnswers(), 1000000);
}

// A page that keeps trickling in never stalls, and still ends at the page's
// deadline (lowered here to 1 s), named as such; the run goes on.
TEST_F(FetchTest, APageThatDripsEndsAtItsDeadline) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  site::Fault drip;
  drip.kind = site::FaultKind::Drip;
  drip.pageOffset = 25;
  drip.milliseconds = 50;
  site.SetFault("/uhome/answer", drip);
  const long before = SetSimpleGetDeadlineSeconds(1);
  const auto start = std::chrono::steady_clock::now();
  FetchAllAnswers();
  const auto took = std::chrono::steady_clock::now() - start;
  SetSimpleGetDeadlineSeconds(before);
  EXPECT_LT(took, std::chrono::seconds(10));
  EXPECT_EQ(window.Rows().size(), 25u);
  const auto lost = run.observer.Lost();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(Utf8FromGbk(lost[0].reason), "网站回复太慢: 1 秒内没有传完");
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::EndMarker);
}

// A page over the size limit is named for what it is, not as a site that
// did not answer.
TEST_F(FetchTest, APageOverTheSizeLimitIsNamed) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 30));
  test_support::RawHttpServer huge(test_support::ScriptedReply::Huge(kSimpleGetMaxBytes + 1024 * 1024));
  site::Fault moved;
  moved.kind = site::FaultKind::Redirect;
  moved.location = huge.Url("/huge");
  moved.pageOffset = 0;
  site.SetFault("/uhome/answer", moved);
  FetchAllAnswers();
  EXPECT_EQ(window.Rows().size(), 5u);
  const auto lost = run.observer.Lost();
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].pageOffset, 0);
  EXPECT_EQ(Utf8FromGbk(lost[0].reason), "页面过大 (超过 64 MB)");
}

// A fetch's page request goes through the installed transport like every
// other request, with what a page read sends: the old agent, HTTP/1.0,
// "Accept: */*" and, within a run, the kept connection.
TEST_F(FetchTest, TheInstalledTransportSeesThePageRequest) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 3));
  RecordingInet recorder;
  recorder.responseBody = fixed::EndMarker();
  FetchAllAnswers();
  EXPECT_TRUE(RequestsTo("/uhome/answer").empty()) << "the page request went around the transport";
  ASSERT_GE(recorder.calls.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(recorder.calls.begin(), recorder.calls.begin() + 4),
            (std::vector<std::string>{"OpenSession", "Connect", "OpenRequest", "SendRequest"}));
  EXPECT_EQ(recorder.agent, fixed::SimpleGetAgent());
  EXPECT_EQ(recorder.accessType, inet::kOpenTypeDirect);
  EXPECT_EQ(recorder.host, "127.0.0.1");
  EXPECT_EQ(recorder.port, site.Port());
  EXPECT_EQ(recorder.method, "GET");
  EXPECT_EQ(recorder.path, "/uhome/answer?filter=1&pn=0");
  EXPECT_EQ(recorder.version, "HTTP/1.0");
  EXPECT_EQ(recorder.flags, inet::kFlagPageRead);
  EXPECT_EQ(recorder.headers, "Accept: */*\r\nConnection: keep-alive\r\n");
}

}  // namespace
