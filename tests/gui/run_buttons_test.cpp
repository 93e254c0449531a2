// The two long-operation buttons of the main window: however the clicks come,
// a fetch or a hide runs once at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <memory>

#include "app/main_window.h"
#include "gui_test_support.h"
#include "platform/qt/qt_window_services.h"
#include "platform/run_control.h"
#include "platform/site_config.h"
#include "platform/web_session.h"
#include "selection/selection.h"
#include "site/stand_in_site.h"

namespace {

constexpr Control kList = Control::超级列表框1;

class RunButtonsTest : public ::testing::Test {
 public:
  void SetUp() override {
    EnsureCurlReady();
    ClearCookies();
    ASSERT_TRUE(site.Start(0));
    SetSite(LocalSiteConfig(site.Port()));
    SetBrowserOpener([](const Text&) {});
    InstallWindowServices(&services);
    window = std::make_unique<MainWindow>(services);
    window->show();
    account = site::StandInSite::GenerateAccount("u", "pw", 60);
    site.AddAccount(account);
    Cookie cookie;
    cookie.domain = "127.0.0.1";
    cookie.name = site.SessionCookieName();
    cookie.value = site.Session("u");
    StoreCookie(cookie);
  }
  void TearDown() override {
    ASSERT_TRUE(WaitUntil([] { return !RunActive(); }));
    Settle(100);
    window.reset();
    InstallWindowServices(nullptr);
    SetBrowserOpener(nullptr);
    site.Stop();
    ClearCookies();
    SelectionCount = 0;
  }

  QPushButton* Button(Control control) { return qobject_cast<QPushButton*>(services.Widget(control)); }

  // Waits until the run has ended and the window shows it.
  void WaitForRunEnd() {
    ASSERT_TRUE(WaitUntil([this] {
      return !RunActive() && Button(Control::按钮获取所有回答记录)->isEnabled() &&
             Button(Control::按钮隐藏选中回答记录)->isEnabled();
    }));
    Settle(100);
  }

  std::vector<std::string> Requests(const std::string& path) {
    std::vector<std::string> lines;
    for (const auto& r : site.Requests()) {
      if (r.requestLine.find(" " + path) != std::string::npos) lines.push_back(r.requestLine);
    }
    return lines;
  }

  // Two requests for each of the three pages, one for the end marker.
  std::vector<std::string> OneFetch() {
    std::vector<std::string> lines;
    for (int offset : {0, 0, 25, 25, 50, 50, 75}) {
      lines.push_back("GET /uhome/answer?filter=1&pn=" + std::to_string(offset) + " HTTP/1.0");
    }
    return lines;
  }

  // A press and a release on the button, queued as a window system would.
  void QueueClick(QWidget* button) {
    const QPointF at(button->width() / 2.0, button->height() / 2.0);
    const QPointF global = button->mapToGlobal(at);
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
  }

  void FetchAndTick(int ticked) {
    QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
    WaitForRunEnd();
    ASSERT_EQ(services.ListRowCount(kList), 60);
    auto held = services.HoldRows();
    for (int row = 0; row < ticked; ++row) services.ListSetRowCheck(kList, row, 1);
    SelectionCount = ticked;
    site.ClearRequests();
  }

  site::StandInSite site;
  site::Account account;
  QtWindowServices services;
  std::unique_ptr<MainWindow> window;
};

TEST_F(RunButtonsTest, ButtonsShowDisabledFromTheClickOn) {
  QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
  // No event has been handled since the click: the run's own change has not arrived yet.
  EXPECT_FALSE(Button(Control::按钮获取所有回答记录)->isEnabled());
  EXPECT_FALSE(Button(Control::按钮隐藏选中回答记录)->isEnabled());
  WaitForRunEnd();
}

TEST_F(RunButtonsTest, BackToBackClicksFetchOnce) {
  struct Case {
    const char* name;
    std::function<void(RunButtonsTest&)> clicks;
  };
  const Case cases[] = {
      {"two clicks at once",
       [](RunButtonsTest& t) {
         QTest::mouseClick(t.Button(Control::按钮获取所有回答记录), Qt::LeftButton);
         QTest::mouseClick(t.Button(Control::按钮获取所有回答记录), Qt::LeftButton);
       }},
      {"clicks queued while the window thread is busy",
       [](RunButtonsTest& t) {
         for (int i = 0; i < 3; ++i) t.QueueClick(t.Button(Control::按钮获取所有回答记录));
         t.QueueClick(t.Button(Control::按钮隐藏选中回答记录));
         QThread::msleep(200);  // the window thread is blocked; the clicks wait in its queue
       }},
      {"a programmatic click on each button",
       [](RunButtonsTest& t) {
         t.Button(Control::按钮获取所有回答记录)->click();
         OnFetchClicked();
         OnHideClicked();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.ClearRequests();
    c.clicks(*this);
    WaitForRunEnd();
    EXPECT_EQ(services.ListRowCount(kList), 60);
    EXPECT_EQ(Requests("/uhome/answer"), OneFetch());
    EXPECT_TRUE(Requests("/submit/user").empty());
  }
}

TEST_F(RunButtonsTest, BackToBackClicksHideEachTickedRowOnce) {
  FetchAndTick(5);
  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  QTest::mouseClick(Button(Control::按钮隐藏选中回答记录), Qt::LeftButton);
  QueueClick(Button(Control::按钮隐藏选中回答记录));
  QueueClick(Button(Control::按钮获取所有回答记录));
  QThread::msleep(100);
  WaitForRunEnd();

  auto posts = Requests("/submit/user");
  EXPECT_EQ(posts.size(), 5u);
  EXPECT_TRUE(Requests("/uhome/answer").empty());
  for (int row = 0; row < 5; ++row) {
    EXPECT_EQ(Utf8FromGbk(services.ListGetCellText(kList, row, 4)), "隐藏成功") << row;
  }
}

}  // namespace
