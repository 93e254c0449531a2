// The two long-operation buttons of the main window: however the clicks come,
// a fetch or a hide runs once at a time.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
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

// Closing the window while a run goes asks first. 继续 keeps the window and
// the run; 停止并退出 stops the run and closes the window once it has ended,
// within a second. (At rest nothing is asked: MainWindowTest closes at once.)
// Calls its function when the watched widget is hidden.
class OnHide : public QObject {
 public:
  explicit OnHide(std::function<void()> then) : then_(std::move(then)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) then_();
    return false;
  }

 private:
  std::function<void()> then_;
};

class CloseDuringRunTest : public RunButtonsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CloseDuringRunTest, AsksAndQuitsOnlyOnceTheRunHasStopped) {
  const bool hide = GetParam();
  {
    if (hide) {
      QTest::mouseClick(Button(Control::按钮获取所有回答记录), Qt::LeftButton);
      WaitForRunEnd();
      ASSERT_EQ(services.ListRowCount(kList), 60) << Line();
      QTest::mouseClick(services.Widget(Control::选择框全选反选), Qt::LeftButton);
      site.SetFault("/submit/user", {.kind = site::FaultKind::Stall});
    } else {
      site.SetFault("/uhome/answer", {.kind = site::FaultKind::Stall});
    }
    QTest::mouseClick(Button(hide ? Control::按钮隐藏选中回答记录 : Control::按钮获取所有回答记录), Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([] { return RunActive(); }, 2000)) << Line();
    Settle(300);

    for (const char* answer : {"继续", "停止并退出"}) {
      SCOPED_TRACE(answer);
      QString asked;
      bool runWhenClosed = true;
      QTimer poll;
      poll.setInterval(20);
      QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll.stop();
        asked = box->text();
        for (QAbstractButton* button : box->buttons()) {
          if (button->text() == QString::fromUtf8(answer)) QTest::mouseClick(button, Qt::LeftButton);
        }
      });
      poll.start();
      // Whether the run still went at the moment the window went away.
      OnHide watch([&] { runWhenClosed = RunActive(); });
      window->installEventFilter(&watch);
      window->close();
      EXPECT_TRUE(asked.contains(hide ? Q("正在隐藏勾选的回答") : Q("正在获取回答记录")))
          << asked.toStdString() << " / " << Line();
      if (std::string(answer) == "继续") {
        Settle(200);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(RunActive()) << "继续 leaves the run going";
        continue;
      }
      QElapsedTimer clock;
      clock.start();
      ASSERT_TRUE(WaitUntil([&] { return !window->isVisible(); }, 3000));
      EXPECT_LT(clock.elapsed(), 1000);
      EXPECT_FALSE(runWhenClosed) << "the window closed before the run had stopped";
      // The close ended the application's event loop, which leaves every later
      // nested loop (the next test's question) ending at once; a turn of the
      // application's own loop puts that right.
      QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
      QCoreApplication::exec();
    }
    site.ClearFaults();
  }
}

INSTANTIATE_TEST_SUITE_P(HideAndFetch, CloseDuringRunTest, ::testing::Values(true, false));

}  // namespace
