#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/list_actions.h"
#include "app/main_window.h"
#include "app/run_status.h"
#include "gui_test_support.h"
#include "hide/hide_pacing.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/qt/answer_list_view.h"
#include "platform/qt/qt_window_services.h"
#include "platform/site_config.h"
#include "platform/threads.h"
#include "run/run_control.h"
#include "selection/selection.h"
#include "settings/settings_scope.h"
#include "site/stand_in_site.h"
#include "support/site_fixture.h"

// The main window as the program builds it, shown and active, against a
// stand-in site started in this process, with one account logged in.
class WindowOnSite : public ::testing::Test {
 protected:
  static constexpr Control kList = Control::超级列表框1;

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartLocalSite(settings, site));
    SetBrowserOpener([](const Text&) {});
    SetHidePacing({});
    // The services go in before MainWindow is constructed from them.
    InstallWindowServices(&services);
    window = std::make_unique<MainWindow>(services);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  void TearDown() override {
    // No run outlives its test.
    RequestStop();
    // A stop is requested and awaited for up to 10 s; only then are the window, the settings scope
    // and the site torn down, in that order.
    EXPECT_TRUE(WaitUntil([] { return !RunActive(); }, 10000));
    Settle(100);
    window.reset();
    settings.reset();
    site.Stop();
  }

  void LogIn(const site::Account& account) { LogInTo(site, account); }

  QPushButton* Button(Control control) { return qobject_cast<QPushButton*>(services.Widget(control)); }
  QPushButton* StopButton() { return window->findChild<QPushButton*>(QStringLiteral("stopButton")); }
  QLabel* StatusLabel() { return window->findChild<QLabel*>(QStringLiteral("statusLine")); }
  RunStatus* Status() { return window->findChild<RunStatus*>(); }
  QAction* Action(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }
  AnswerListView* List() { return qobject_cast<AnswerListView*>(services.Widget(kList)); }
  std::string Line() { return Status()->LineText().toStdString(); }

  bool ButtonsEnabled() {
    return Button(Control::按钮获取所有回答记录)->isEnabled() && Button(Control::按钮隐藏选中回答记录)->isEnabled();
  }
  // Clicks the button and waits until the run it started has ended and the
  // window shows its outcome.
  void RunToEnd(Control button, int timeoutMs = 20000) {
    QTest::mouseClick(Button(button), Qt::LeftButton);
    // Either a run is seen starting within 2 s, or the buttons are already enabled. The second
    // case lets a run that ends before it is ever seen active, such as a hide with nothing ticked,
    // still pass.
    ASSERT_TRUE(WaitUntil([] { return RunActive(); }, 2000) || ButtonsEnabled());
    ASSERT_TRUE(WaitUntil([&] { return !RunActive() && ButtonsEnabled() && !StopButton()->isVisible(); }, timeoutMs))
        << Line();
    Settle(100);
  }
  void Fetch() { RunToEnd(Control::按钮获取所有回答记录); }
  // Milliseconds from now until both buttons are enabled again (-1: not within 5 s).
  qint64 MsUntilButtonsBack() {
    QElapsedTimer timer;
    timer.start();
    // Returns -1 when the buttons stay disabled past 5 s, so callers check the result is at least
    // 0 before comparing times.
    if (!WaitUntil([&] { return ButtonsEnabled(); }, 5000)) return -1;
    return timer.elapsed();
  }

  void Tick(const std::vector<int>& rows) {
    auto held = services.HoldRows();
    for (int row : rows) services.ListSetRowCheck(kList, row, 1);
    // Checks set through the services do not update SelectionCount, so it is set here to the
    // number of rows given.
    SelectionCount = static_cast<int>(rows.size());
  }
  // Four answers fetched, all ticked and hidden once; the site refuses the
  // first two with `status`.
  site::Account HideFourWithTwoRefused(int status = 500) {
    auto account = site::StandInSite::GenerateAccount("u", "pw", 4);
    LogIn(account);
    Fetch();
    Tick({0, 1, 2, 3});
    site::Fault refuse;
    refuse.kind = site::FaultKind::ErrorStatus;
    refuse.status = status;
    // Only the first two hide requests are refused. Hides go in row order, so rows 0 and 1 fail
    // and rows 2 and 3 succeed.
    refuse.times = 2;
    site.SetFault("/submit/user", refuse);
    RunToEnd(Control::按钮隐藏选中回答记录);
    return account;
  }
  std::string Cell(int row, int column) { return Utf8FromGbk(services.ListGetCellText(kList, row, column)); }
  std::vector<std::string> Statuses() {
    std::vector<std::string> out;
    // Column 4 holds each row's status text, converted from GBK.
    for (int row = 0; row < services.ListRowCount(kList); ++row) out.push_back(Cell(row, 4));
    return out;
  }
  std::string ToolTip(int row, int column) {
    // The rows are flushed first so that the model's tooltip role reads the latest row changes.
    List()->Rows()->Flush();
    return List()->model()->data(List()->model()->index(row, column), Qt::ToolTipRole).toString().toStdString();
  }

  std::vector<site::RecordedRequest> RequestsTo(const std::string& pathPrefix) {
    return ::RequestsTo(site, pathPrefix);
  }
  std::vector<std::string> HideBodies() {
    std::vector<std::string> out;
    for (const auto& r : RequestsTo("/submit/user")) out.push_back(r.body);
    return out;
  }
  // The hide request body, for example "cm=100121&co=7+ab" for id "7" and check code "ab".
  static std::string Body(const site::Answer& a) { return "cm=100121&co=" + a.id + "+" + a.checkCode; }

  std::optional<SettingsScope> settings;
  site::StandInSite site;
  QtWindowServices services;
  std::unique_ptr<MainWindow> window;
};
