// The two long-operation buttons of the main window: however the clicks come,
// a fetch or a hide runs once at a time.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <memory>

#include "window_on_site.h"

namespace {

class RunButtonsTest : public WindowOnSite {
 public:
  using WindowOnSite::Button;

  void SetUp() override {
    WindowOnSite::SetUp();
    LogIn(site::StandInSite::GenerateAccount("u", "pw", 60));
  }

  // Waits until the run has ended and the window shows it.
  void WaitForRunEnd() {
    ASSERT_TRUE(WaitUntil([this] { return !RunActive() && ButtonsEnabled(); }));
    Settle(100);
  }

  std::vector<std::string> Requests(const std::string& path) {
    std::vector<std::string> lines;
    for (const auto& r : RequestsTo(path)) lines.push_back(r.requestLine);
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
    QCoreApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  }

  void FetchAndTick(int ticked) {
    QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
    WaitForRunEnd();
    ASSERT_EQ(services.ListRowCount(kList), 60);
    std::vector<int> rows;
    for (int row = 0; row < ticked; ++row) rows.push_back(row);
    Tick(rows);
    site.ClearRequests();
  }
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
