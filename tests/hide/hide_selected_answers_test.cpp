#include "hide/hide_selected_answers.h"

#include <gtest/gtest.h>

#include <thread>

#include "harvest/fetch_all_answers.h"
#include "hide/hide_pacing.h"
#include "http/web_access.h"
#include "report/outcome_words.h"
#include "selection/selection.h"
#include "settings/settings_scope.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
#include "support/site_fixture.h"
#include "text/fixed_texts.h"

namespace {

class HideTest : public SiteFixture {
 protected:
  // Rows as a fetch leaves them, with the given ticks ("x" ticked).
  void FetchAndTick(const site::Account& account, const std::string& ticks) {
    LogIn(account);
    FetchAllAnswers();
    ASSERT_EQ(window.Rows().size(), account.answers.size());
    int count = 0;
    for (size_t i = 0; i < ticks.size(); ++i) {
      if (ticks[i] == 'x') {
        window.ListSetRowCheck(Control::超级列表框1, static_cast<int>(i), 1);
        ++count;
      }
    }
    SelectionCount = count;
    site.ClearRequests();
  }

  std::vector<std::string> Statuses() {
    std::vector<std::string> out;
    for (const auto& row : window.Rows()) out.push_back(Utf8FromGbk(row.cells[4]));
    return out;
  }
  std::vector<std::string> HideBodies() {
    std::vector<std::string> out;
    for (const auto& r : RequestsTo("/submit/user")) out.push_back(r.body);
    return out;
  }
  std::string GroupCaption() { return Utf8FromGbk(window.GetCaption(Control::分组框1)); }
  int BarPosition() { return window.GetProgressPosition(Control::进度条1); }
};

// A page with the site's login form: a list read that meets it reads nothing.
const char kLoginForm[] = "<html><form action=\"/passport\"><input type=\"password\"></form></html>";

std::string Body(const site::Answer& a) {
  return "cm=100121&co=" + a.id + "+" + a.checkCode;
}

TEST_F(HideTest, ThreeTickedRowsWithTheSecondFailing) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
  account.answers[1].checkCode = "right";
  FetchAndTick(account, "xxx.");
  // The site now knows another check code for the second answer: its hide fails.
  window.ListSetCellText(Control::超级列表框1, 1, 3, "wrong");

  HideSelectedAnswers();

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏失败", "隐藏成功", "获取成功"}));
  EXPECT_EQ(BarPosition(), 2);
  EXPECT_EQ(window.GetProgressMaximum(Control::进度条1), 3);
  EXPECT_EQ(GroupCaption(), "回答记录列表(2/3)");
  EXPECT_EQ(SelectionCount.load(), 0);
  // Only ticked rows, in row order, one request each.
  EXPECT_EQ(HideBodies(),
            (std::vector<std::string>{Body(account.answers[0]), "cm=100121&co=" + account.answers[1].id + "+wrong",
                                      Body(account.answers[2])}));
  EXPECT_TRUE(window.IsEnabled(Control::按钮隐藏选中回答记录));
  EXPECT_TRUE(window.IsEnabled(Control::按钮获取所有回答记录));
  EXPECT_EQ(window.GetCaption(Control::按钮隐藏选中回答记录), fixed::HideCaption());
  // The rows keep their ticks.
  auto rows = window.Rows();
  EXPECT_EQ(rows[0].check + rows[1].check + rows[2].check, 3);

  // A second run keeps the bar where it was and sends every ticked row again.
  window.SetRowCheckChangedHandler(OnRowCheckChanged);
  window.ClickRowCheckBox(3);
  window.RunQueuedEvents();
  ASSERT_EQ(SelectionCount.load(), 1);
  site.ClearRequests();

  HideSelectedAnswers();

  // The site refuses the hides it already did; its list no longer holds those
  // answers, so they read as hidden (before this run: the bar does not count
  // them). The answer whose check code is wrong is still listed and stays failed.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏失败", "隐藏成功", "隐藏成功"}));
  EXPECT_EQ(BarPosition(), 3);
  EXPECT_EQ(window.GetProgressMaximum(Control::进度条1), 1);
  EXPECT_EQ(GroupCaption(), "回答记录列表(3/1)");
  EXPECT_EQ(HideBodies().size(), 4u);
  // The hidden answers are gone from the site's list.
  window.ListDeleteAllRows(Control::超级列表框1);
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 1u);
  EXPECT_EQ(window.Rows()[0].cells[2], account.answers[1].id);
}

TEST_F(HideTest, NothingIsSentWithoutATick) {
  for (const char* ticks : {"", "..."}) {
    SCOPED_TRACE(ticks);
    window.ListDeleteAllRows(Control::超级列表框1);
    if (*ticks) FetchAndTick(site::StandInSite::GenerateAccount(std::string("u") + ticks, "pw", 3), ticks);
    window.SetCaption(Control::分组框1, "before");
    window.SetProgressPosition(Control::进度条1, 5);
    SelectionCount = 2;
    window.TakeLog();

    HideSelectedAnswers();
    auto log = window.TakeLog();

    EXPECT_TRUE(HideBodies().empty());
    EXPECT_EQ(window.GetCaption(Control::分组框1), "before");
    EXPECT_EQ(BarPosition(), 5);
    EXPECT_EQ(SelectionCount.load(), 0);
    for (const auto& row : window.Rows()) EXPECT_EQ(row.cells[4], fixed::StatusFetched());
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "SetEnabled 按钮隐藏选中回答记录 0");
    EXPECT_EQ(log[1], "SetEnabled 按钮获取所有回答记录 0");
    EXPECT_EQ(log[2], "SetCaption 按钮隐藏选中回答记录 隐藏中...");
    EXPECT_EQ(log.back(), "SetCaption 按钮隐藏选中回答记录 隐藏选中回答记录");
  }
}

TEST_F(HideTest, RowWithoutIdOrCheckCodeFailsWithoutARequest) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "xxx");
  window.ListSetCellText(Control::超级列表框1, 0, 2, "");
  window.ListSetCellText(Control::超级列表框1, 1, 3, "");
  window.SetCaption(Control::分组框1, "before");

  HideSelectedAnswers();

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "隐藏失败", "隐藏成功"}));
  EXPECT_EQ(HideBodies(), std::vector<std::string>{Body(account.answers[2])});
  EXPECT_EQ(GroupCaption(), "回答记录列表(1/3)");
}

TEST_F(HideTest, CheckCodeGoesOutUnencoded) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  account.answers[0].checkCode = "a&b";
  account.answers[1].checkCode = "c+d";
  account.answers[2].checkCode = "e f";
  FetchAndTick(account, "xxx");

  HideSelectedAnswers();

  EXPECT_EQ(HideBodies(),
            (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[1]), Body(account.answers[2])}));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功"}));
}

TEST_F(HideTest, RequestCarriesTheEngineHeadersAndTheLogin) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 1);
  FetchAndTick(account, "x");
  HideSelectedAnswers();
  auto requests = RequestsTo("/submit/user");
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.requestLine, "POST /submit/user HTTP/1.1");
  const std::string url = "http://127.0.0.1:" + std::to_string(site.Port()) + "/submit/user";
  const std::string body = Body(account.answers[0]);
  // The cookie store's line comes right after the agent, the completed header text after it.
  const std::vector<std::string> order = {"Host",    "User-Agent",      "Cookie",       "Accept",
                                          "Referer", "Accept-Language", "Content-Type", "Content-Length"};
  std::vector<std::string> names;
  for (const auto& h : r.headers) names.push_back(h.first);
  EXPECT_EQ(names, order);
  std::vector<std::pair<std::string, std::string>> expected = {
      {"Host", "127.0.0.1:" + std::to_string(site.Port())},
      {"User-Agent", fixed::DefaultAgent()},
      {"Accept", fixed::DefaultAcceptLine().substr(8, fixed::DefaultAcceptLine().size() - 10)},
      {"Referer", url},
      {"Accept-Language", "zh-cn"},
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"Content-Length", std::to_string(body.size())},
      {"Cookie", site.SessionCookieName() + "=" + site.Session(account.name)},
  };
  auto headers = r.headers;
  std::sort(headers.begin(), headers.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(headers, expected);
  EXPECT_EQ(r.body, body);
}

// Whatever goes wrong on the site, no row reads "隐藏成功" unless the site said so.
TEST_F(HideTest, SiteFailuresNeverReadAsSuccess) {
  struct Case {
    const char* name;
    site::FaultKind kind;
  };
  const Case cases[] = {
      {"connection reset mid-body", site::FaultKind::ResetMidBody},
      {"error status", site::FaultKind::ErrorStatus},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunRecorderScope run;
    auto account = site::StandInSite::GenerateAccount(std::string("u") + c.name, "pw", 2);
    window.ListDeleteAllRows(Control::超级列表框1);
    FetchAndTick(account, "xx");
    site::Fault fault;
    fault.kind = c.kind;
    fault.taken = false;
    site.SetFault("/submit/user", fault);

    HideSelectedAnswers();

    site.ClearFaults();
    // A reply cut short is sent again once the list shows the answer still
    // there (and cut short again); an error reply is not.
    EXPECT_EQ(HideBodies().size(), c.kind == site::FaultKind::ResetMidBody ? 4u : 2u);
    for (const auto& row : run.observer.Rows()) EXPECT_FALSE(row.hidden);
    for (const auto& row : window.Rows()) EXPECT_NE(row.cells[4], fixed::StatusHidden());
    for (const auto& answer : site.Answers(account.name)) EXPECT_FALSE(answer.hidden);
  }
}

// A site whose login expired redirects each hide to its login page. The
// follow-up goes out as a browser sends it, so no row waits for the time-out
// (the stand-in site would wait 15 s for a body the follow-up announced).
TEST_F(HideTest, RedirectedHidesFailWithoutWaiting) {
  for (int status : {301, 302, 303, 307, 308}) {
    SCOPED_TRACE(status);
    auto account = site::StandInSite::GenerateAccount("r" + std::to_string(status), "pw", 2);
    window.ListDeleteAllRows(Control::超级列表框1);
    FetchAndTick(account, "xx");
    site.SetFault("/submit/user", {.kind = site::FaultKind::Redirect, .status = status});
    const auto start = std::chrono::steady_clock::now();

    HideSelectedAnswers();

    const auto elapsed = std::chrono::steady_clock::now() - start;
    site.ClearFaults();
    EXPECT_LT(elapsed, std::chrono::seconds(3));
    // The login page ends the run at its first row.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "获取成功"}));
    // A 307 or 308 would send the hide's body on: the redirect is the answer.
    EXPECT_EQ(RequestsTo("/passport").size(), status == 307 || status == 308 ? 0u : 1u);
    for (const auto& answer : site.Answers(account.name)) EXPECT_FALSE(answer.hidden);
  }
}

// Once the site sends a hide to its login page, every further one would meet
// it too: the run stops there, as a stop does, with the rest unsent.
TEST_F(HideTest, TheLoginPageStopsTheRunAtTheRowThatMetIt) {
  const struct {
    const char* name;
    int status;
    std::string location;
  } cases[] = {
      {"302, relative", 302, "/passport?login"},
      {"303, relative", 303, "/passport?login"},
      {"302, absolute, with the return address", 302,
       "http://127.0.0.1:" + std::to_string(site.Port()) +
           "/passport?login&tpl=zd&u=http%3A%2F%2F127.0.0.1%2Fsubmit%2Fuser"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const site::Fault fault{.kind = site::FaultKind::Redirect, .status = c.status, .location = c.location};
    RunRecorderScope recorder;
    auto account = site::StandInSite::GenerateAccount(std::string("l") + c.name, "pw", 4);
    window.ListDeleteAllRows(Control::超级列表框1);
    FetchAndTick(account, "xxxx");
    // The first hide goes through; the login expires before the second.
    recorder.observer.afterRow = [&](int row) {
      if (row == 0) site.SetFault("/submit/user", fault);
    };

    HideSelectedAnswers();

    site.ClearFaults();
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏失败", "获取成功", "获取成功"}));
    EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[1])}));
    const auto rows = recorder.observer.Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].failure.kind, TransferFailure::Kind::LoginPage);
    const auto end = recorder.observer.HideEndSeen();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->hidden, 1);
    EXPECT_EQ(end->failed, 1);
    EXPECT_TRUE(end->stopped);
    EXPECT_EQ(SelectionCount.load(), 0);
    EXPECT_TRUE(window.IsEnabled(Control::按钮隐藏选中回答记录));
  }
}

// Hiding again what the site already confirmed: the rows fail, as the site
// refuses them, and each failure says the row had been hidden before.
TEST_F(HideTest, ARepeatedHideTellsWhichRowsWereConfirmedBefore) {
  RunRecorderScope recorder;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "xx.");
  HideSelectedAnswers();
  ASSERT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "获取成功"}));
  for (int row : {0, 1, 2}) window.ListSetRowCheck(Control::超级列表框1, row, 1);
  SelectionCount = 3;

  HideSelectedAnswers();

  const auto rows = recorder.observer.Rows();
  ASSERT_EQ(rows.size(), 5u);
  for (size_t i = 2; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].failure.confirmedBefore, i < 4) << "only the rows that read 隐藏成功 before this run";
  }
  EXPECT_FALSE(rows[2].hidden);
  EXPECT_FALSE(rows[3].hidden);
  EXPECT_EQ(Utf8FromGbk(DescribeFailure(rows[2].failure)),
            "本次之前已确认隐藏; 网站这次的回复: 网站拒绝隐藏 (errorNo 2)");
  // The list no longer holds them: hidden, before this run.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功"}));
  const auto settled = recorder.observer.Settled();
  ASSERT_EQ(settled.size(), 2u);
  for (const auto& row : settled) EXPECT_EQ(row.how, Settlement::HiddenBefore);
  EXPECT_EQ(Utf8FromGbk(DescribeSettlement(Settlement::HiddenBefore)).rfind("此前已隐藏", 0), 0u);
}

// A site that never answers: each row waits out the time-out, the run goes on
// with the next row, and the list at the end tells that the site took them.
TEST_F(HideTest, StalledSiteTimesOutEveryRow) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "x.x");
  site::Fault fault;
  fault.kind = site::FaultKind::Stall;
  site.SetFault("/submit/user", fault);
  SetWebAccessDefaultTimeout(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();

  HideSelectedAnswers();

  const auto elapsed = std::chrono::steady_clock::now() - start;
  site.ClearFaults();
  for (const auto& row : run.observer.Rows()) {
    EXPECT_TRUE(row.failure.unconfirmed);
    EXPECT_EQ(row.failure.kind, TransferFailure::Kind::TimedOut);
  }
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "获取成功", "隐藏成功"}));
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[2])}));
  EXPECT_EQ(BarPosition(), 2);
  EXPECT_EQ(GroupCaption(), "回答记录列表(2/2)");
  EXPECT_GE(elapsed, std::chrono::milliseconds(450));  // two time-outs of 300 ms, less timer slack
  EXPECT_LT(elapsed, std::chrono::seconds(10));
}

// The reply must be the site's confirmation to the byte.
TEST(HideReplyTest, OnlyTheExactSuccessReplyCountsAsHidden) {
  RunRecorderScope run;
  MemoryWindowServices window;
  InstallWindowServices(&window);
  test_support::RawHttpServer server;
  // The list cannot be read: nothing the reply left open is settled.
  server.SetReplyFor("/uhome/answer", test_support::ScriptedReply::Answer(kLoginForm));
  SetSite(LocalSiteConfig(server.Port()));
  const std::string success = fixed::HideSuccessReply();
  struct Case {
    const char* name;
    std::string reply;
    const char* status;
  };
  const Case cases[] = {
      {"exact", success, "隐藏成功"},
      {"text after a zero byte is not read", success + std::string("\0junk", 5), "隐藏成功"},
      {"one space more", " " + success, "隐藏失败"},
      {"one space less", success.substr(1), "隐藏失败"},
      {"trailing line break", success + "\r\n", "隐藏失败"},
      {"trailing space", success + " ", "隐藏失败"},
      {"other error number", " { \"errorNo\" : \"2\" ,\"data\" : { \"cm\" : \"100121\"      } }", "隐藏失败"},
      {"empty", "", "隐藏失败"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.SetReply(test_support::ScriptedReply::Answer(c.reply));
    window.ListDeleteAllRows(Control::超级列表框1);
    int row = window.ListAppendRow(Control::超级列表框1, "1");
    window.ListSetCellText(Control::超级列表框1, row, 2, "123");
    window.ListSetCellText(Control::超级列表框1, row, 3, "abc");
    window.ListSetRowCheck(Control::超级列表框1, row, 1);
    window.SetProgressPosition(Control::进度条1, 0);
    SelectionCount = 1;

    HideSelectedAnswers();

    EXPECT_EQ(Utf8FromGbk(window.Rows()[0].cells[4]), c.status);
    EXPECT_EQ(window.GetProgressPosition(Control::进度条1), std::string(c.status) == "隐藏成功" ? 1 : 0);
  }
  // A reset in mid-reply of the exact text confirms nothing.
  server.SetReply(test_support::ScriptedReply::ResetMidBody(success, 20));
  HideSelectedAnswers();
  EXPECT_EQ(Utf8FromGbk(window.Rows()[0].cells[4]), "未确认: 回复不完整, 连接中途断开, 网站可能已隐藏");
}

// A hide counts only from a whole 2xx reply of the site's own host: the exact
// success text cut short, or from another host, hides nothing.
TEST(HideReplyTest, SuccessOnlyFromAWholeReplyOfTheSitesOwnHost) {
  RunRecorderScope run;
  MemoryWindowServices window;
  InstallWindowServices(&window);
  const std::string success = fixed::HideSuccessReply();
  test_support::RawHttpServer site;
  test_support::RawHttpServer elsewhere(test_support::ScriptedReply::Answer(success));
  site.SetReplyFor("/uhome/answer", test_support::ScriptedReply::Answer(kLoginForm));
  site.SetReplyFor("/moved", test_support::ScriptedReply::Answer(success));
  SetSite(LocalSiteConfig(site.Port()));
  const std::string other = std::to_string(elsewhere.Port());
  const auto redirect = [](const std::string& to) {
    return test_support::ScriptedReply::Answer("", "Location: " + to + "\r\n", 302, "Found");
  };
  test_support::ScriptedReply cutShort;
  // 200 bytes announced, the 55 of the success text sent, then the connection closed.
  cutShort.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 200\r\nConnection: close\r\n\r\n" + success;
  struct Case {
    const char* name;
    test_support::ScriptedReply reply;
    const char* status;
  };
  const Case cases[] = {
      {"on to another path of the same host", redirect("/moved"), "隐藏成功"},
      {"on to another port of this machine", redirect("http://127.0.0.1:" + other + "/ok"), "隐藏失败"},
      {"on to another host name", redirect("http://localhost:" + other + "/ok"), "隐藏失败"},
      {"the site's host as user information",
       redirect("http://127.0.0.1:" + std::to_string(site.Port()) + "@localhost:" + other + "/ok"), "隐藏失败"},
      {"cut short", cutShort, "未确认: 回复不完整, 连接中途断开, 网站可能已隐藏"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.SetReply(c.reply);
    window.ListDeleteAllRows(Control::超级列表框1);
    const int row = window.ListAppendRow(Control::超级列表框1, "1");
    window.ListSetCellText(Control::超级列表框1, row, 2, "123");
    window.ListSetCellText(Control::超级列表框1, row, 3, "abc");
    window.ListSetRowCheck(Control::超级列表框1, row, 1);
    window.SetProgressPosition(Control::进度条1, 0);
    SelectionCount = 1;

    HideSelectedAnswers();

    const std::string status = Utf8FromGbk(window.Rows()[0].cells[4]);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(window.GetProgressPosition(Control::进度条1), status == "隐藏成功" ? 1 : 0);
  }
}

// The rows and the run as a stop leaves them: the request in flight is cut,
// its row reads as failed for that reason, nothing further is sent, and the
// run's end steps are done.
TEST_F(HideTest, StopCutsTheRequestInFlightAndSendsNoMore) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
  FetchAndTick(account, "xxxx");
  run.observer.afterRow = [this](int row) {
    if (row != 0) return;
    site::Fault stall;
    stall.kind = site::FaultKind::Stall;
    site.SetFault("/submit/user", stall);
  };

  std::thread hide([] { HideSelectedAnswers(); });
  ASSERT_TRUE(WaitForRequests("/submit/user", 2));
  ASSERT_EQ(HideBodies().size(), 2u);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto stopAt = std::chrono::steady_clock::now();
  RequestStop();
  hide.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(1));
  site.ClearFaults();

  // The request in flight had left: the site may have hidden it, and under
  // the stop its list is not read.
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "未确认: 已停止, 请求已发出, 网站可能已隐藏", "获取成功",
                                                  "获取成功"}));
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[1])}));
  EXPECT_TRUE(RequestsTo("/uhome/answer").empty());
  auto rows = run.observer.Rows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].failure.kind, TransferFailure::Kind::Stopped);
  EXPECT_TRUE(rows[1].failure.unconfirmed);
  auto end = run.observer.HideEndSeen();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->hidden, 1);
  EXPECT_EQ(end->failed, 0);
  EXPECT_TRUE(end->stopped);
  EXPECT_TRUE(window.IsEnabled(Control::按钮隐藏选中回答记录));
  EXPECT_TRUE(window.IsEnabled(Control::按钮获取所有回答记录));
  EXPECT_EQ(window.GetCaption(Control::按钮隐藏选中回答记录), fixed::HideCaption());
  EXPECT_EQ(SelectionCount.load(), 0);
}

// The list read that settles an unconfirmed row is part of the run: Stop ends
// it at once, nothing is marked or sent again, and the run ends as stopped.
TEST_F(HideTest, StopEndsTheListReadThatSettlesARow) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "xxx");
  site.SetFault("/submit/user", {.kind = site::FaultKind::Drop, .times = 1, .after = 1, .taken = false});
  site.SetFault("/uhome/answer", {.kind = site::FaultKind::Stall});

  std::thread hide([] { HideSelectedAnswers(); });
  ASSERT_TRUE(WaitForRequests("/uhome/answer", 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto stopAt = std::chrono::steady_clock::now();
  RequestStop();
  hide.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(1));
  site.ClearFaults();

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "未确认: 连接被重置, 网站可能已隐藏", "隐藏成功"}));
  EXPECT_EQ(HideBodies().size(), 3u);
  EXPECT_EQ(RequestsTo("/uhome/answer").size(), 1u);
  const auto check = run.observer.HideCheckSeen();
  ASSERT_TRUE(check);
  EXPECT_EQ(check->end, FetchEnd::Stopped);
  EXPECT_FALSE(check->whole);
  const auto settled = run.observer.Settled();
  ASSERT_EQ(settled.size(), 1u);
  EXPECT_EQ(settled[0].how, Settlement::Unsettled);
  EXPECT_TRUE(settled[0].failure.listUnread);
  const auto end = run.observer.HideEndSeen();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->stopped);
  EXPECT_EQ(end->hidden, 2);
  EXPECT_EQ(end->failed, 0);
  EXPECT_TRUE(window.IsEnabled(Control::按钮隐藏选中回答记录));
  EXPECT_EQ(SelectionCount.load(), 0);
}

// Stop half way, untick what the site confirmed, hide again: the confirmed
// rows are not sent a second time and every answer ends hidden.
TEST_F(HideTest, StoppedRunGoesOnWithoutResendingConfirmedRows) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
  FetchAndTick(account, "xxxx");
  run.observer.afterRow = [](int row) {
    if (row == 1) RequestStop();
  };
  HideSelectedAnswers();
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "获取成功", "获取成功"}));
  ClearStop();
  run.observer.afterRow = nullptr;

  EXPECT_EQ(UntickHiddenRows(), 2);
  EXPECT_EQ(SelectionCount.load(), 2);
  EXPECT_EQ(GroupCaption(), "回答记录列表(2/4)");
  std::vector<int> checks;
  for (const auto& row : window.Rows()) checks.push_back(row.check);
  EXPECT_EQ(checks, (std::vector<int>{0, 0, 1, 1}));

  site.ClearRequests();
  HideSelectedAnswers();
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[2]), Body(account.answers[3])}));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功", "隐藏成功"}));
  for (const auto& answer : site.Answers("u")) EXPECT_TRUE(answer.hidden) << answer.id;
}

TEST_F(HideTest, TickOnlyFailedRowsRetriesJustThoseRows) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
  FetchAndTick(account, "xxx.");
  window.ListSetCellText(Control::超级列表框1, 1, 3, "wrong");
  HideSelectedAnswers();
  ASSERT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏失败", "隐藏成功", "获取成功"}));

  EXPECT_EQ(TickOnlyFailedRows(), 1);
  std::vector<int> checks;
  for (const auto& row : window.Rows()) checks.push_back(row.check);
  EXPECT_EQ(checks, (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(SelectionCount.load(), 1);
  EXPECT_EQ(GroupCaption(), "回答记录列表(1/4)");

  window.ListSetCellText(Control::超级列表框1, 1, 3, account.answers[1].checkCode);
  site.ClearRequests();
  HideSelectedAnswers();
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[1])}));
  EXPECT_EQ(Statuses()[1], "隐藏成功");
}

TEST_F(HideTest, FixedPacingWaitsBetweenRequestsButNotBeforeTheFirst) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
  FetchAndTick(account, "xx.x");
  SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(3000)});
  HideSelectedAnswers();
  const std::vector<std::chrono::milliseconds> two(2, std::chrono::milliseconds(3000));
  EXPECT_EQ(run.clock.Waits(), two);
  EXPECT_EQ(run.observer.Pauses(), two);
  EXPECT_EQ(HideBodies().size(), 3u);
}

// On the real clock: the first request leaves at once, the next ones only
// after the interval.
TEST_F(HideTest, PacedRequestsAreSpacedOnTheRealClock) {
  RecordingObserver observer;
  InstallRunObserver(&observer);
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "xxx");
  std::vector<std::chrono::steady_clock::time_point> finished;
  observer.afterRow = [&](int) { finished.push_back(std::chrono::steady_clock::now()); };
  const auto interval = std::chrono::milliseconds(200);
  SetHidePacing({HidePacing::Mode::Fixed, interval});
  const auto start = std::chrono::steady_clock::now();
  HideSelectedAnswers();
  ASSERT_EQ(finished.size(), 3u);
  EXPECT_LT(finished[0] - start, std::chrono::milliseconds(150));
  EXPECT_GE(finished[1] - finished[0], interval);
  EXPECT_GE(finished[2] - finished[1], interval);
}

// The site refuses five times, then confirms: the pauses grow from the third
// refusal on and end with the first confirmation.
TEST_F(HideTest, AutoSlowBacksOffWhileTheSiteRefuses) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 8);
  FetchAndTick(account, "xxxxxxxx");
  site::Fault refuse;
  refuse.kind = site::FaultKind::ErrorStatus;
  refuse.status = 403;
  refuse.times = 5;
  site.SetFault("/submit/user", refuse);
  SetHidePacing({HidePacing::Mode::AutoSlow, {}});
  HideSelectedAnswers();
  using std::chrono::milliseconds;
  EXPECT_EQ(run.clock.Waits(),
            (std::vector<milliseconds>{milliseconds(30'000), milliseconds(60'000), milliseconds(120'000)}));
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "隐藏失败", "隐藏失败", "隐藏失败", "隐藏失败",
                                                  "隐藏成功", "隐藏成功", "隐藏成功"}));
}

TEST_F(HideTest, StopDuringAPauseEndsTheRunAtOnce) {
  RecordingObserver observer;
  InstallRunObserver(&observer);
  ClearStop();
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "xxx");
  SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(10'000)});
  std::thread hide([] { HideSelectedAnswers(); });
  ASSERT_TRUE(observer.WaitForRows(1, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto stopAt = std::chrono::steady_clock::now();
  RequestStop();
  hide.join();
  const auto took = std::chrono::steady_clock::now() - stopAt;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(HideBodies().size(), 1u);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "获取成功", "获取成功"}));
  ASSERT_TRUE(observer.HideEndSeen());
  EXPECT_TRUE(observer.HideEndSeen()->stopped);
}

// A paced run reads a row's tick, then waits before sending it. A tick taken
// away during that wait (by hand, Ctrl+R, "only the failed rows") must hold:
// the row is not sent.
TEST_F(HideTest, TickTakenAwayDuringAPauseIsNotSent) {
  RunRecorderScope run;
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  FetchAndTick(account, "xxx");
  // During the pause before the second request, the user unticks the second row.
  bool unticked = false;
  run.clock.onWait = [&] {
    if (unticked) return;
    unticked = true;
    window.ListSetRowCheck(Control::超级列表框1, 1, 0);
  };
  SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(3000)});
  HideSelectedAnswers();
  EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[2])}));
  EXPECT_FALSE(site.Answers("u")[1].hidden);
}

// Why a row failed, told apart from how the request ended.
class HideFailureReasonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallWindowServices(&window);
    ClearStop();
    InstallRunObserver(&observer);
  }

  // One ticked row, hidden against `port`; the reason reported for it.
  TransferFailure HideOneRow(int port, const std::string& answerId = "123") {
    SetSite(LocalSiteConfig(port));
    window.ListDeleteAllRows(Control::超级列表框1);
    const int row = window.ListAppendRow(Control::超级列表框1, "1");
    window.ListSetCellText(Control::超级列表框1, row, 2, answerId);
    window.ListSetCellText(Control::超级列表框1, row, 3, "abc");
    window.ListSetRowCheck(Control::超级列表框1, row, 1);
    SelectionCount = 1;
    const size_t before = observer.Rows().size();
    HideSelectedAnswers();
    auto rows = observer.Rows();
    EXPECT_EQ(rows.size(), before + 1);
    TransferFailure failure = rows.empty() ? TransferFailure{} : rows.back().failure;
    // What got no whole reply is unconfirmed, not failed.
    EXPECT_EQ(window.Rows()[0].cells[4], failure.unconfirmed ? UnconfirmedStatus(failure) : fixed::StatusHideFailed());
    return failure;
  }
  // The list read that settles an unconfirmed row meets the login page: nothing is settled.
  static void NoListOn(test_support::RawHttpServer& server) {
    server.SetReplyFor("/uhome/answer", test_support::ScriptedReply::Answer(kLoginForm));
  }
  static size_t Hides(const test_support::RawHttpServer& server) {
    size_t n = 0;
    for (const auto& r : server.Requests()) n += r.requestLine.rfind("POST ", 0) == 0;
    return n;
  }

  static std::string Words(const TransferFailure& failure) { return Utf8FromGbk(DescribeFailure(failure)); }

  SettingsScope settings;  // first made, last gone: puts back what the test changed
  MemoryWindowServices window;
  RecordingObserver observer;
};

TEST_F(HideFailureReasonTest, EachWayOfFailingHasItsReason) {
  using Kind = TransferFailure::Kind;
  test_support::RawHttpServer server;
  NoListOn(server);

  server.SetReply(test_support::ScriptedReply::Answer(GbkFromUtf8("<html>服务器忙, 请稍后再试</html>"), {}, 500,
                                                      "Internal Server Error"));
  TransferFailure reply = HideOneRow(server.Port());
  EXPECT_EQ(reply.kind, Kind::Reply);
  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(Words(reply), "网站回复 HTTP 500: 服务器忙, 请稍后再试; 稍后重试");

  // A long reply is told by its first line; the whole of it is kept.
  server.SetReply(test_support::ScriptedReply::Answer(GbkFromUtf8("第一行\r\n") + std::string(300, 'x')));
  TransferFailure longReply = HideOneRow(server.Port());
  EXPECT_EQ(Words(longReply), "网站回复 HTTP 200: 第一行");
  EXPECT_EQ(longReply.reply, GbkFromUtf8("第一行\r\n") + std::string(300, 'x'));

  // An expired login: the site sends the request on to its login page.
  test_support::RawHttpServer login(test_support::ScriptedReply::Answer("<html>login</html>"));
  server.SetReply(
      test_support::ScriptedReply::Answer("", "Location: " + login.Url("/passport?login") + "\r\n", 302, "Found"));
  TransferFailure redirected = HideOneRow(server.Port());
  EXPECT_EQ(redirected.kind, Kind::LoginPage);
  EXPECT_EQ(redirected.address, login.Url("/passport?login"));
  EXPECT_EQ(Words(redirected), "登录已过期: 网站转到了登录页; 重新登录");

  // Sent on elsewhere: told with where to, and what to do.
  server.SetReply(test_support::ScriptedReply::Answer("", "Location: " + login.Url("/moved") + "\r\n", 302, "Found"));
  TransferFailure moved = HideOneRow(server.Port());
  EXPECT_EQ(moved.kind, Kind::Redirected);
  EXPECT_NE(Words(moved).find("/moved"), std::string::npos);
  EXPECT_NE(Words(moved).find("; 重新登录"), std::string::npos);

  // The connection is reset before a byte of the reply.
  test_support::ScriptedReply reset = test_support::ScriptedReply::ResetMidBody("never sent", 0);
  reset.resetAfter = 0;
  server.SetReply(reset);
  TransferFailure wasReset = HideOneRow(server.Port());
  EXPECT_EQ(wasReset.kind, Kind::Reset);
  EXPECT_TRUE(wasReset.unconfirmed);
  EXPECT_EQ(Words(wasReset).rfind("未确认: 连接被重置, 网站可能已隐藏; 隐藏结束时读取网站的列表核对", 0), 0u)
      << Words(wasReset);

  server.SetReply(test_support::ScriptedReply::Stall());
  SetWebAccessDefaultTimeout(std::chrono::milliseconds(300));
  TransferFailure timedOut = HideOneRow(server.Port());
  EXPECT_EQ(timedOut.kind, Kind::TimedOut);
  EXPECT_TRUE(timedOut.unconfirmed);
  EXPECT_NEAR(timedOut.seconds, 0.3, 0.2);
  SetWebAccessDefaultTimeout(std::chrono::seconds(60));

  EXPECT_EQ(HideOneRow(server.Port(), "").kind, Kind::MissingIdOrCode);
  EXPECT_EQ(Hides(server), 6u);  // none for the row without an id

  int closedPort = 0;
  {
    test_support::RawHttpServer gone;
    closedPort = gone.Port();
  }
  // Never sent: a plain failure.
  TransferFailure refused = HideOneRow(closedPort);
  EXPECT_EQ(refused.kind, Kind::Refused);
  EXPECT_FALSE(refused.unconfirmed);
}

TEST_F(HideFailureReasonTest, StopOfAStalledRequestIsToldAsStopped) {
  test_support::RawHttpServer server(test_support::ScriptedReply::Stall());
  NoListOn(server);
  std::thread stopper([&] {
    if (server.WaitForRequests(1, std::chrono::seconds(10))) RequestStop();
  });
  const auto start = std::chrono::steady_clock::now();
  TransferFailure stopped = HideOneRow(server.Port());
  stopper.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(stopped.kind, TransferFailure::Kind::Stopped);
  // The request had left: the site may have taken it. Under the stop the list is not read.
  EXPECT_TRUE(stopped.unconfirmed);
  EXPECT_EQ(Words(stopped).rfind("未确认: 已停止, 请求已发出, 网站可能已隐藏", 0), 0u) << Words(stopped);
  EXPECT_EQ(Hides(server), 1u);
  EXPECT_EQ(server.Requests().size(), 1u);
}

// The list that settles a hide is the list of the login the rows came from.
// Rows fetched as one account, then hidden after a login as another: the site
// refuses each, and the other account's list (which never held them) proves
// nothing, so they stay failed.
TEST_F(HideTest, RowsOfAnotherLoginAreNotSettledByItsList) {
  RunRecorderScope recorder;
  auto a = site::StandInSite::GenerateAccount("a", "pw", 3);
  auto b = site::StandInSite::GenerateAccount("b", "pw", 2);
  FetchAndTick(a, "xxx");
  LogIn(b);
  HideSelectedAnswers();
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "隐藏失败", "隐藏失败"}));
  EXPECT_TRUE(RequestsTo("/uhome/answer").empty());
  ASSERT_EQ(recorder.observer.Rows().size(), 3u);
}

// The rows settled at the end are the rows still asked for, and an answer is
// sent again once: a row unticked during the run is not sent again, and an
// answer listed on two rows (the list shifted between two pages of a fetch)
// costs one more request, not two.
TEST_F(HideTest, TheEndOfRunSendsAgainOnlyTickedRowsAndEachAnswerOnce) {
  {
    SCOPED_TRACE("unticked during the run");
    RunRecorderScope run;
    auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
    FetchAndTick(account, "xx.");
    site.SetFault("/submit/user", {.kind = site::FaultKind::Drop, .times = 1, .taken = false});
    bool unticked = false;
    run.clock.onWait = [&] {
      if (unticked) return;
      unticked = true;
      window.ListSetRowCheck(Control::超级列表框1, 0, 0);
    };
    SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(3000)});
    HideSelectedAnswers();
    site.ClearFaults();
    EXPECT_EQ(HideBodies(), (std::vector<std::string>{Body(account.answers[0]), Body(account.answers[1])}));
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "隐藏成功", "获取成功"}));
  }
  {
    SCOPED_TRACE("one answer on two rows");
    RunRecorderScope run;
    auto account = site::StandInSite::GenerateAccount("v", "pw", 3);
    FetchAndTick(account, "x..");
    const int twin = window.ListAppendRow(Control::超级列表框1, "4");
    for (int c = 1; c <= 4; ++c) {
      window.ListSetCellText(Control::超级列表框1, twin, c, window.ListGetCellText(Control::超级列表框1, 0, c));
    }
    window.ListSetRowCheck(Control::超级列表框1, twin, 1);
    SelectionCount = 2;
    site.SetFault("/submit/user", {.kind = site::FaultKind::Drop, .times = 2, .taken = false});
    HideSelectedAnswers();
    site.ClearFaults();
    EXPECT_EQ(HideBodies().size(), 3u);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "获取成功", "获取成功", "隐藏成功"}));
  }
}

}  // namespace
