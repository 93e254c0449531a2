// The status line and the stop controls of the main window, driven through
// the window against the stand-in site.
#include "app/run_status.h"

#include <httplib.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QTextDocument>
#include <thread>

#include "app/run_status_words.h"
#include "report/outcome_words.h"
#include "support/run_recorder.h"
#include "text/fixed_texts.h"
#include "window_on_site.h"

namespace {

using site::Fault;
using site::FaultKind;

bool Has(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

class RunStatusTest : public WindowOnSite {};

TEST_F(RunStatusTest, TheStripBelowTheButtonsCountsTheRowsThemselves) {
  // In the free strip, inside the client area, clear of every control the layout places.
  QLabel* label = StatusLabel();
  ASSERT_NE(label, nullptr);
  ASSERT_NE(StopButton(), nullptr);
  EXPECT_EQ(label->geometry(), QRect(11, 470, 581, 20));
  EXPECT_FALSE(StopButton()->isVisible()) << "only while a run goes";
  for (Control c :
       {Control::选择框全选反选, Control::进度条1, Control::标签1, Control::编辑框关键字, Control::按钮一键选中,
        Control::按钮获取所有回答记录, Control::按钮隐藏选中回答记录, Control::分组框1}) {
    EXPECT_FALSE(services.Widget(c)->geometry().intersects(label->geometry())) << ControlName(c);
  }
  EXPECT_EQ(Line(), "已勾选 0 / 共 0 条");

  LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  Fetch();
  EXPECT_EQ(Line().rfind("已勾选 0 / 共 60 条  |  已获取全部回答, 用时 ", 0), 0u) << Line();

  // Select-all is an action: the fetch's outcome gives way to the counts alone.
  QTest::mouseClick(services.Widget(Control::选择框全选反选), Qt::LeftButton);
  const auto shows = [&](const char* text) {
    return WaitUntil([&] { return label->text().toStdString() == text; }, 2000);
  };
  ASSERT_TRUE(shows("已勾选 60 / 共 60 条")) << Line();
  // A tick by hand, and ticks set from code that SelectionCount never hears of:
  // the line counts the rows.
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, List()->CheckBoxRect(0).center());
  ASSERT_TRUE(shows("已勾选 59 / 共 60 条")) << Line();
  services.ListSetRowCheck(kList, 1, 0);
  SelectionCount = 1000;
  ASSERT_TRUE(shows("已勾选 58 / 共 60 条")) << Line();
}

TEST_F(RunStatusTest, TheCaptionShowsBesideAndOverTheLinkLabels) {
  // The caption under the first label's left part, with and without its numbers.
  auto* group = qobject_cast<QGroupBox*>(services.Widget(Control::分组框1));
  auto* link = qobject_cast<QLabel*>(services.Widget(Control::超级链接框1));
  const int textLeft =
      link->geometry().right() + 1 - link->fontMetrics().horizontalAdvance(link->property("linkCaption").toString());
  const QRect uncovered(link->geometry().left(), link->geometry().top(), textLeft - link->geometry().left() - 4,
                        link->geometry().height());
  ASSERT_GT(uncovered.width(), 5);
  group->setTitle(Q("回答记录列表"));
  const QImage plain = window->grab(uncovered).toImage();
  group->setTitle(Q("回答记录列表(11/60)"));
  const QImage numbered = window->grab(uncovered).toImage();
  EXPECT_NE(plain, numbered) << "the numbers show between the label's left edge and its text";
  // A caption that runs on under the label's text is drawn over it, not cut.
  const QRect text(textLeft + 2, link->geometry().top(), 20, link->geometry().height());
  group->setTitle(Q("回答记录列表(99999/99999)"));
  const QImage longer = window->grab(text).toImage();
  group->setTitle(Q("回答记录列表"));
  EXPECT_NE(window->grab(text).toImage(), longer);
}

TEST_F(RunStatusTest, StopButtonEndsAFetchAndKeepsItsRows) {
  Fault slow;
  slow.kind = FaultKind::Latency;
  slow.milliseconds = 150;
  site.SetFault("/uhome/answer", slow);
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 250));
  QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return StopButton()->isVisible() && RequestsTo("/uhome/answer").size() >= 5; }));
  EXPECT_EQ(StopButton()->geometry().top(), 470);
  EXPECT_LE(StopButton()->geometry().right(), 591);
  EXPECT_FALSE(StopButton()->geometry().intersects(StatusLabel()->geometry()));
  EXPECT_TRUE(Has(Line(), "正在获取第 3 页") || Has(Line(), "正在获取第 2 页")) << Line();

  QTest::mouseClick(StopButton(), Qt::LeftButton);
  const qint64 back = MsUntilButtonsBack();
  EXPECT_GE(back, 0);
  EXPECT_LT(back, 1000);
  const size_t asked = RequestsTo("/uhome/answer").size();
  Settle(600);
  EXPECT_EQ(RequestsTo("/uhome/answer").size(), asked) << "no page asked for after the stop";
  ASSERT_TRUE(WaitUntil([&] { return !StopButton()->isVisible(); }, 1000));
  const int rows = services.ListRowCount(kList);
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 250);
  EXPECT_EQ(rows % 25, 0) << "whole pages only";
  EXPECT_TRUE(Has(Line(), "已停止, 列表可能不完整")) << Line();
  EXPECT_EQ(Utf8FromGbk(services.GetCaption(Control::按钮获取所有回答记录)), "获取所有回答记录");
}

TEST_F(RunStatusTest, EscapeStopsAHideAndNoFurtherRowIsSent) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 30);
  LogIn(account);
  Fetch();
  std::vector<int> all(30);
  for (int i = 0; i < 30; ++i) all[static_cast<size_t>(i)] = i;
  Tick(all);
  Fault slow;
  slow.kind = FaultKind::Latency;
  slow.milliseconds = 100;
  site.SetFault("/submit/user", slow);
  site.ClearRequests();

  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return HideBodies().size() >= 4 && Has(Line(), "正在隐藏第"); }));
  EXPECT_TRUE(Has(Line(), " / 30 条: 成功 ")) << Line();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  const qint64 back = MsUntilButtonsBack();
  EXPECT_GE(back, 0);
  EXPECT_LT(back, 1000);
  const size_t sent = HideBodies().size();
  Settle(500);
  EXPECT_EQ(HideBodies().size(), sent);
  EXPECT_LT(sent, 30u);
  EXPECT_EQ(SelectionCount.load(), 0);

  // Every row that was sent has its outcome; none reads hidden unless
  // confirmed, and the one cut off after it left is unconfirmed, unsettled
  // under the stop.
  int hidden = 0;
  int unconfirmed = 0;
  for (int row = 0; row < 30; ++row) {
    const std::string status = Cell(row, 4);
    EXPECT_NE(status, "隐藏失败");
    if (status == "隐藏成功") ++hidden;
    if (status == "未确认: 已停止, 请求已发出, 网站可能已隐藏") {
      ++unconfirmed;
      EXPECT_EQ(ToolTip(row, 4),
                "未确认: 已停止, 请求已发出, 网站可能已隐藏; 没有按网站的列表核对; 可用 核对是否已隐藏 核对");
    }
  }
  EXPECT_EQ(static_cast<size_t>(hidden + unconfirmed), sent);
  EXPECT_LE(unconfirmed, 1);
  EXPECT_TRUE(RequestsTo("/uhome/answer").empty()) << "the list is not read under the stop";
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "已停止隐藏"); }, 1000)) << Line();
  const std::string expected = "已停止隐藏: 成功 " + std::to_string(hidden) + " 条, 失败 0 条" +
                               (unconfirmed ? ", 未确认 1 条" : "") + ", 未发送 " +
                               std::to_string(30 - hidden - unconfirmed) + " 条";
  EXPECT_TRUE(Has(Line(), expected.c_str())) << Line();
}

// A request that the site never answers: Esc cuts it at once, whichever run it belongs to.
TEST_F(RunStatusTest, EscapeCutsARequestStalledOnTheSite) {
  const struct {
    const char* path;
    Control button;
    const char* running;
  } cases[] = {
      {"/uhome/answer", Control::按钮获取所有回答记录, "正在获取第 1 页"},
      {"/submit/user", Control::按钮隐藏选中回答记录, "正在隐藏第 1 / 3 条"},
  };
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  LogIn(account);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Fetch();
    Tick({0, 1, 2});
    Fault stall;
    stall.kind = FaultKind::Stall;
    site.SetFault(c.path, stall);
    site.ClearRequests();

    QTest::mouseClick(Button(c.button), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return RequestsTo(c.path).size() == 1 && Has(Line(), c.running); })) << Line();
    Settle(200);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    const qint64 back = MsUntilButtonsBack();
    EXPECT_GE(back, 0);
    EXPECT_LT(back, 1000);
    Settle(500);
    EXPECT_EQ(RequestsTo(c.path).size(), 1u) << "nothing asked for after the stop";
    site.ClearFaults();
  }
  // The stalled hide's row: it left before the stop, so the site may have
  // taken it; the others untouched.
  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{"未确认: 已停止, 请求已发出, 网站可能已隐藏", "获取成功", "获取成功"}));
  TransferFailure stopped;
  stopped.kind = TransferFailure::Kind::Stopped;
  stopped.unconfirmed = true;
  stopped.listUnread = true;
  EXPECT_EQ(ToolTip(0, 4), Utf8FromGbk(DescribeFailure(stopped)));
  EXPECT_EQ(ToolTip(0, 1), "") << "the reason is on the status cell";
  EXPECT_TRUE(Has(Line(), "已停止隐藏: 成功 0 条, 失败 0 条, 未确认 1 条, 未发送 2 条; 已停止, 没有按网站的列表核对"))
      << Line();

  // And the window goes on: the next fetch lists the answers again.
  Fetch();
  EXPECT_EQ(services.ListRowCount(kList), 2) << "the stalled hide reached the site before the stop";
  EXPECT_TRUE(Has(Line(), "已获取全部回答")) << Line();
  EXPECT_EQ(ToolTip(0, 4), "") << "a fetch drops the old reasons";
}

TEST_F(RunStatusTest, APageDroppedOnceIsAskedAgainAndEveryAnswerIsListed) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  Fault drop;
  drop.kind = FaultKind::Drop;
  drop.pageOffset = 25;
  drop.times = 1;
  site.SetFault("/uhome/answer", drop);

  QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
  // The wait before the second try shows in the line.
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "第 2 页未能读取"); }, 3000)) << Line();
  EXPECT_TRUE(Has(Line(), "(第 2 次)")) << Line();
  ASSERT_TRUE(WaitUntil([&] { return !RunActive() && !StopButton()->isVisible(); }, 10000));
  Settle(100);
  EXPECT_EQ(services.ListRowCount(kList), 60);
  EXPECT_EQ(Cell(59, 0), "60");
  EXPECT_TRUE(Has(Line(), "已获取全部回答")) << Line();
  std::vector<std::string> pages;
  for (const auto& r : RequestsTo("/uhome/answer")) pages.push_back(r.requestLine.substr(r.requestLine.find("pn=")));
  EXPECT_EQ(pages, (std::vector<std::string>{"pn=0 HTTP/1.0", "pn=0 HTTP/1.0", "pn=25 HTTP/1.0", "pn=25 HTTP/1.0",
                                             "pn=25 HTTP/1.0", "pn=50 HTTP/1.0", "pn=50 HTTP/1.0", "pn=75 HTTP/1.0"}));
}

// A page given up leaves a list that must not pass for whole: the line names
// the page and why, and the export's save dialog says so before anything is saved.
TEST_F(RunStatusTest, AListWithALostPageSaysSoInTheLineAndBeforeItsExport) {
  FakeRunClock clock;  // the tries' pauses pass at once
  InstallRunClock(&clock);
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  Fault error;
  error.kind = FaultKind::ErrorStatus;
  error.pageOffset = 25;
  site.SetFault("/uhome/answer", error);
  std::vector<std::string> titles;
  ListActions::SetSaveFileChooser([&](QWidget*, const QString&, const QString& title) {
    titles.push_back(title.toStdString());
    return QString();
  });

  Fetch();
  EXPECT_EQ(services.ListRowCount(kList), 35);
  EXPECT_TRUE(Has(Line(), "列表不完整: 第 2 页 (pn=25) 未能读取 (HTTP 500)")) << Line();
  EXPECT_FALSE(Has(Line(), "已获取全部回答")) << Line();
  Action("exportList")->trigger();

  site.ClearFaults();
  Fetch();
  EXPECT_TRUE(Has(Line(), "已获取全部回答")) << Line();
  Action("exportList")->trigger();
  InstallRunClock(nullptr);

  ASSERT_EQ(titles.size(), 2u);
  EXPECT_TRUE(Has(titles[0], "这不是全部回答: 列表不完整: 第 2 页 (pn=25) 未能读取 (HTTP 500)")) << titles[0];
  EXPECT_EQ(titles[1], "导出列表");
}

// An answer that could not be read costs that answer: the line names the
// page and how many, and the list is incomplete by that many.
TEST_F(RunStatusTest, AnAnswerThatCouldNotBeReadIsNamedInTheLine) {
  FakeRunClock clock;  // the tries' pauses pass at once
  InstallRunClock(&clock);
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  Fault oddTitle;
  oddTitle.kind = FaultKind::WrongCounts;
  oddTitle.pageOffset = 25;
  site.SetFault("/uhome/answer", oddTitle);
  Fetch();
  InstallRunClock(nullptr);
  EXPECT_EQ(services.ListRowCount(kList), 59);
  EXPECT_TRUE(Has(Line(), "列表不完整: 第 2 页有 1 条回答无法读取")) << Line();
}

// A page request the site leaves unanswered counts its wait in the line, and
// says when it will be given up, instead of looking frozen.
TEST_F(RunStatusTest, AWaitingPageRequestSaysHowLongItHasWaited) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  Fault stall;
  stall.kind = FaultKind::Stall;
  site.SetFault("/uhome/answer", stall);
  QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "正在获取第 1 页"); }, 2000)) << Line();
  EXPECT_FALSE(Has(Line(), "等待网站回应")) << "a reply soon after the request shows no wait";
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "; 等待网站回应 3 秒 (30 秒后放弃)"); }, 5000)) << Line();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  ASSERT_TRUE(WaitUntil([&] { return !RunActive() && !StopButton()->isVisible(); }, 3000));
}

TEST_F(RunStatusTest, AFailedRowSaysWhyUntilItIsHidden) {
  auto account = HideFourWithTwoRefused(503);

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "隐藏失败", "隐藏成功", "隐藏成功"}));
  for (int row : {0, 1}) {
    const std::string tip = ToolTip(row, 4);
    EXPECT_EQ(tip.rfind("网站回复 HTTP 503: ", 0), 0u) << tip;
    EXPECT_EQ(Utf8FromGbk(Status()->FailureReason(row)), tip);
  }
  EXPECT_EQ(ToolTip(2, 4), "");
  EXPECT_TRUE(Has(Line(), "隐藏完成: 成功 2 条, 失败 2 条")) << Line();

  // The failures again, alone: once hidden, a row has no reason any more.
  {
    auto held = services.HoldRows();
    services.ListSetRowCheck(kList, 2, 0);
    services.ListSetRowCheck(kList, 3, 0);
  }
  RunToEnd(Control::按钮隐藏选中回答记录);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功", "隐藏成功"}));
  EXPECT_EQ(ToolTip(0, 4), "");
  EXPECT_EQ(Status()->FailureReason(0), "");
}

// A gateway's error page is markup. The tooltip must show the reply's first
// characters as the site sent them: Qt takes a text that looks like markup for
// markup, so what the user sees is checked, not the string handed over.
TEST_F(RunStatusTest, AFailureTooltipShowsTheRepliesMarkupAsText) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 1);
  LogIn(account);
  Fetch();
  Tick({0});
  httplib::Server gateway;
  gateway.Post("/submit/user", [](const httplib::Request&, httplib::Response& res) {
    res.status = 502;
    res.set_content(
        "<html>\r\n<head><title><b>502</b> Bad Gateway</title></head>\r\n<body>\r\n"
        "<center><h1>502 Bad Gateway</h1></center>\r\n</body>\r\n</html>\r\n",
        "text/html");
  });
  const int port = gateway.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { gateway.listen_after_bind(); });
  SetSite(LocalSiteConfig(port));
  RunToEnd(Control::按钮隐藏选中回答记录);
  gateway.stop();
  serving.join();
  SetSite(LocalSiteConfig(site.Port()));

  const QString tip = QString::fromStdString(ToolTip(0, 4));
  QTextDocument shown;
  if (Qt::mightBeRichText(tip)) {
    shown.setHtml(tip);
  } else {
    shown.setPlainText(tip);
  }
  const QString seen = shown.toPlainText();
  // One line: the status and the page's title, then what to do.
  EXPECT_EQ(seen, QStringLiteral("网站回复 HTTP 502: <b>502</b> Bad Gateway; 稍后重试")) << seen.toStdString();
}

TEST_F(RunStatusTest, APauseCountsDownAndStopEndsItAtOnce) {
  auto account = site::StandInSite::GenerateAccount("u", "pw", 3);
  LogIn(account);
  Fetch();
  Tick({0, 1, 2});
  Action("pace10s")->trigger();
  site.ClearRequests();

  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "暂停, 10 秒后发送下一条"); }, 3000)) << Line();
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "暂停, 9 秒后发送下一条"); }, 2000)) << Line();
  EXPECT_TRUE(Has(Line(), "已处理 1 / 3 条: 成功 1, 失败 0")) << Line();
  QTest::mouseClick(StopButton(), Qt::LeftButton);
  const qint64 back = MsUntilButtonsBack();
  EXPECT_GE(back, 0);
  EXPECT_LT(back, 1000);
  EXPECT_EQ(HideBodies(), std::vector<std::string>{Body(account.answers[0])});
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "获取成功", "获取成功"}));
}

// A stop that cuts the request of the last ticked row, in the list's last
// row, ends the run as stopped: no later row is there to notice the stop.
TEST_F(RunStatusTest, AStopThatCutsTheLastTickedRowEndsTheRunAsStopped) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 3));
  Fetch();
  Tick({2});
  site.SetFault("/submit/user", {.kind = FaultKind::Stall});
  site.ClearRequests();

  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return HideBodies().size() == 1 && Has(Line(), "正在隐藏第 1 / 1 条"); })) << Line();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  ASSERT_GE(MsUntilButtonsBack(), 0);
  ASSERT_TRUE(WaitUntil([&] { return !StopButton()->isVisible(); }, 2000));
  Settle(100);

  EXPECT_EQ(Statuses(),
            (std::vector<std::string>{"获取成功", "获取成功", "未确认: 已停止, 请求已发出, 网站可能已隐藏"}));
  EXPECT_TRUE(Has(Line(), "已停止隐藏: 成功 0 条, 失败 0 条, 未确认 1 条, 未发送 0 条")) << Line();
  EXPECT_FALSE(Has(Line(), "隐藏完成")) << Line();
}

// The site sends a hide to its login page: the run stops there, says why and
// how to go on, and sends nothing more.
TEST_F(RunStatusTest, AnExpiredLoginDuringAHideStopsTheRun) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 4));
  Fetch();
  Tick({0, 1, 2, 3});
  site.SetFault("/submit/user", {.kind = FaultKind::Redirect, .location = "/passport?login"});
  site.ClearRequests();

  RunToEnd(Control::按钮隐藏选中回答记录);

  EXPECT_EQ(HideBodies().size(), 1u);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏失败", "获取成功", "获取成功", "获取成功"}));
  EXPECT_EQ(ToolTip(0, 4), "登录已过期: 网站转到了登录页; 重新登录");
  EXPECT_TRUE(Has(Line(), "登录已过期: 已停止, 重新登录后按 Ctrl+R 继续 (成功 0 条, 失败 1 条, 未发送 3 条)"))
      << Line();
}

// Hiding again rows the site already confirmed: the site refuses them, its
// list no longer holds them, and the line and the tooltips say they were
// hidden before.
TEST_F(RunStatusTest, ARepeatedHideSetsApartTheRowsConfirmedBefore) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 4));
  Fetch();
  Tick({0, 1, 2});
  RunToEnd(Control::按钮隐藏选中回答记录);
  ASSERT_TRUE(Has(Line(), "隐藏完成: 成功 3 条, 失败 0 条")) << Line();

  Tick({0, 1, 2, 3});
  RunToEnd(Control::按钮隐藏选中回答记录);

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功", "隐藏成功"}));
  EXPECT_TRUE(Has(Line(), "隐藏完成: 成功 4 条, 失败 0 条; 3 条由网站的列表确认已隐藏 (其中 3 条此前已隐藏)"))
      << Line();
  for (int row : {0, 1, 2}) {
    EXPECT_EQ(ToolTip(row, 4).rfind("此前已隐藏: ", 0), 0u) << ToolTip(row, 4);
  }
  EXPECT_EQ(ToolTip(3, 4), "");
}

// A hide without a whole reply reads 未确认 until the list at the end of the
// run settles it; the line counts unconfirmed rows apart and, after a fetch
// that missed answers, ends by saying so.
TEST_F(RunStatusTest, AnUnclearHideIsSettledByTheListAndTheLineSaysHow) {
  FakeRunClock clock;  // the page tries' pauses pass at once
  InstallRunClock(&clock);
  const struct {
    const char* name;
    bool listReadable;
    bool lostPage;
    const char* status;
    const char* tip;
    const char* line;
  } cases[] = {
      {"gone from the list", true, false, "隐藏成功",
       "网站没有完整回复; 隐藏结束时网站的列表中已没有这条回答, 由列表确认隐藏",
       "隐藏完成: 成功 3 条, 失败 0 条; 1 条由网站的列表确认已隐藏"},
      {"the list cannot be read", false, false, "未确认: 连接被重置, 网站可能已隐藏",
       "未确认: 连接被重置, 网站可能已隐藏; 没有按网站的列表核对; 可用 核对是否已隐藏 核对",
       "隐藏完成: 成功 2 条, 失败 0 条, 未确认 1 条; 网站的列表未能完整读取, 没有核对: 列表不完整: 第 1 页 (pn=0) "
       "未能读取 (HTTP 500)"},
      {"after a fetch that lost a page", true, true, "隐藏成功", "", "; 注意: 列表不完整, 网站上可能还有未列出的回答"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogIn(site::StandInSite::GenerateAccount("s" + std::to_string(n++), "pw", c.lostPage ? 30 : 3));
    if (c.lostPage) site.SetFault("/uhome/answer", {.kind = FaultKind::ErrorStatus, .pageOffset = 25});
    Fetch();
    site.ClearFaults();
    Tick({0, 1, 2});
    site.SetFault("/submit/user", {.kind = FaultKind::Drop, .times = 1, .after = 1});
    // The fetch is done: any page read now is the hide's own.
    if (!c.listReadable) site.SetFault("/uhome/answer", {.kind = FaultKind::ErrorStatus});

    RunToEnd(Control::按钮隐藏选中回答记录);

    site.ClearFaults();
    EXPECT_EQ(Cell(1, 4), c.status);
    if (*c.tip) {
      EXPECT_EQ(ToolTip(1, 4), c.tip);
    }
    const std::string line = Line();
    EXPECT_TRUE(Has(line, c.line)) << line;
    if (c.lostPage) {
      const std::string note = "注意: 列表不完整, 网站上可能还有未列出的回答";
      EXPECT_EQ(line.substr(line.size() - note.size()), note) << line;
    }
  }
  InstallRunClock(nullptr);
}

// A reply that tries to replace the session is ignored, and the line at the
// run's end says so once, after the run's own outcome.
TEST_F(RunStatusTest, AReplyThatTriesToSwapTheSessionIsNotedAtTheRunsEnd) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 3));
  Fetch();
  Tick({0, 1, 2});
  // Every hide's reply tries; the later hides still go with the login's session.
  site.SetFault("/submit/user",
                {.kind = FaultKind::Latency, .setCookies = {site.SessionCookieName() + "=TOSSED; Path=/"}});

  RunToEnd(Control::按钮隐藏选中回答记录);

  EXPECT_EQ(Statuses(), (std::vector<std::string>{"隐藏成功", "隐藏成功", "隐藏成功"}));
  EXPECT_TRUE(Has(Line(), "隐藏完成: 成功 3 条, 失败 0 条")) << Line();
  EXPECT_TRUE(Has(Line(), "  |  来自 127.0.0.1 的回复试图更换登录会话, 已忽略; 本次一直使用登录时的会话")) << Line();
  site.SetFault("/submit/user", {});

  RunToEnd(Control::按钮获取所有回答记录);
  EXPECT_FALSE(Has(Line(), "试图更换登录会话")) << Line();
}

TEST_F(RunStatusTest, HidingWithNothingTickedSaysSo) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 2));
  Fetch();
  site.ClearRequests();

  RunToEnd(Control::按钮隐藏选中回答记录);

  EXPECT_TRUE(HideBodies().empty());
  EXPECT_TRUE(Has(Line(), "没有勾选任何回答")) << Line();
  EXPECT_FALSE(Has(Line(), "隐藏完成")) << Line();
}

// A request the site does not answer shows how long it has waited, and when it is given up.
TEST_F(RunStatusTest, AHideWaitingForTheSiteSaysSo) {
  LogIn(site::StandInSite::GenerateAccount("u", "pw", 2));
  Fetch();
  Tick({0, 1});
  site.SetFault("/submit/user", {.kind = FaultKind::Stall});

  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "正在隐藏第 1 / 2 条"); }, 3000)) << Line();
  EXPECT_FALSE(Has(Line(), "等待网站回应")) << "not at once: " << Line();
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "等待网站回应 2 秒 (60 秒后放弃)"); }, 4000)) << Line();
  ASSERT_TRUE(WaitUntil([&] { return Has(Line(), "等待网站回应 3 秒 (60 秒后放弃)"); }, 2000)) << Line();
  QTest::keyClick(window.get(), Qt::Key_Escape);
  ASSERT_GE(MsUntilButtonsBack(), 0);
}

// The words of a hide under way, from the progress alone.
TEST(RunProgressWordsTest, TheEstimateNeverSaysNothingIsLeftAndAPauseSaysWhy) {
  using std::chrono::seconds;
  const RunProgress::TimePoint t0 = RunProgress::TimePoint{} + seconds(1000);
  RunProgress p;
  p.HideStarted(10, t0);
  for (int row = 0; row < 3; ++row) {
    p.HideRowStarted(t0);
    TransferFailure refused;
    refused.kind = TransferFailure::Kind::Reply;
    p.HideRowFinished(false, t0, refused);
  }
  p.HideRowStarted(t0);
  const std::string quick = RunProgressText(p, t0).toStdString();
  EXPECT_TRUE(Has(quick, "正在隐藏第 4 / 10 条: 成功 0, 失败 3, 约剩 1 秒")) << quick;

  p.HidePause(t0 + seconds(30), true);
  const std::string slowing = RunProgressText(p, t0).toStdString();
  EXPECT_TRUE(Has(slowing, "网站连续拒绝, 自动放慢: 30 秒后发送下一条; 已处理 3 / 10 条: 成功 0, 失败 3, 约剩 30 秒"))
      << slowing;

  p.HidePause(t0 + seconds(10), false);
  const std::string paced = RunProgressText(p, t0).toStdString();
  EXPECT_TRUE(Has(paced, "暂停, 10 秒后发送下一条")) << paced;
}

}  // namespace
