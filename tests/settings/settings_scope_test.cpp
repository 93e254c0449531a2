#include "settings/settings_scope.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/web_access.h"
#include "net/inet.h"
#include "net/simple_get.h"
#include "platform/memory_window_services.h"
#include "platform/threads.h"
#include "platform/window_services.h"
#include "run/run_clock.h"
#include "run/run_observer.h"
#include "selection/selection.h"

namespace {

class NoLink : public inet::StopLink {
 public:
  void Attach(inet::Cancellation&) override {}
  void Detach(inet::Cancellation&) override {}
};

Cookie SessionCookie(const std::string& value) {
  Cookie cookie;
  cookie.domain = "zhidao.baidu.com";
  cookie.name = "BDUSS";
  cookie.value = value;
  return cookie;
}

std::vector<std::string> CookieValues() {
  std::vector<std::string> values;
  for (const Cookie& cookie : StoredCookies()) values.push_back(cookie.name + "=" + cookie.value);
  return values;
}

// Every setting away from its default before the scope begins, and changed
// again inside it: what comes back must be the first value, not a default.
class SettingsScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCookies();
    InstallWindowServices(&window);
    InstallRunObserver(&observer);
    InstallRunClock(&clock);
    inet::InstallInet(&inet::CurlInet());
    inet::InstallStopLink(&link);
    SetSite(LocalSiteConfig(1234));
    SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(2000)});
    inet::SetRouting({{"zhidao.baidu.com:443:127.0.0.1"}, {}, ""});
    SetSimpleGetStallSeconds(7);
    SetWebAccessDefaultTimeout(std::chrono::milliseconds(1234));
    SetBrowserOpener([this](const Text& url) { opened.push_back("before " + url); });
    SetSaveFileChooser([](void*, const std::string&, const std::string&) { return std::string("before.csv"); });
    SelectionCount = 5;
    StoreCookie(SessionCookie("before"));
  }

  void ChangeEverything() {
    InstallWindowServices(&otherWindow);
    InstallRunObserver(nullptr);
    InstallRunClock(nullptr);
    inet::InstallInet(nullptr);
    inet::InstallStopLink(nullptr);
    SetSite(LocalSiteConfig(4321));
    SetHidePacing({HidePacing::Mode::AutoSlow, std::chrono::milliseconds(0)});
    inet::SetRouting({});
    SetSimpleGetStallSeconds(1);
    SetWebAccessDefaultTimeout(std::chrono::milliseconds(300));
    SetBrowserOpener([this](const Text& url) { opened.push_back("inside " + url); });
    SetSaveFileChooser(nullptr);
    SelectionCount = 9;
    ClearCookies();
    StoreCookie(SessionCookie("inside"));
    StoreCookie(SessionCookie("inside"));
  }

  SettingsScope outer;  // the defaults back after the test
  MemoryWindowServices window;
  MemoryWindowServices otherWindow;
  RunObserver observer;
  RunClock clock;
  NoLink link;
  std::vector<std::string> opened;
};

TEST_F(SettingsScopeTest, PutsBackEverySettingAsItWasBeforeTheScope) {
  {
    SettingsScope scope;
    ChangeEverything();
  }
  EXPECT_EQ(InstalledWindowServices(), &window);
  EXPECT_EQ(InstalledRunObserver(), &observer);
  EXPECT_EQ(InstalledRunClock(), &clock);
  EXPECT_EQ(inet::InstalledInet(), &inet::CurlInet());
  EXPECT_EQ(inet::InstalledStopLink(), &link);
  EXPECT_EQ(Site().siteHost, LocalSiteConfig(1234).siteHost);
  EXPECT_EQ(CurrentHidePacing().mode, HidePacing::Mode::Fixed);
  EXPECT_EQ(CurrentHidePacing().interval, std::chrono::milliseconds(2000));
  EXPECT_EQ(inet::CurrentRouting().resolve, std::vector<std::string>{"zhidao.baidu.com:443:127.0.0.1"});
  EXPECT_EQ(SimpleGetStallSeconds(), 7);
  EXPECT_EQ(WebAccessDefaultTimeout(), std::chrono::milliseconds(1234));
  OpenUrlInBrowser("https://example.invalid/");
  EXPECT_EQ(opened, std::vector<std::string>{"before https://example.invalid/"});
  const SaveFileChooser chooser = CurrentSaveFileChooser();
  ASSERT_TRUE(chooser);
  EXPECT_EQ(chooser(nullptr, "", ""), "before.csv");
  EXPECT_EQ(SelectionCount.load(), 5);
  EXPECT_EQ(CookieValues(), std::vector<std::string>{"BDUSS=before"});
}

// A run held inside the scope and never ended, and a stop asked there, are
// not left for whatever comes next; a run begun before the scope stays.
TEST_F(SettingsScopeTest, LetsGoOfARunItHeldAndEndsWithNoStop) {
  {
    SettingsScope scope;
    ASSERT_TRUE(TryBeginRun(RunKind::Hide));
    EXPECT_EQ(CurrentRun(), RunKind::Hide);
    RequestStop();
  }
  EXPECT_FALSE(RunActive());
  EXPECT_FALSE(StopRequested());

  ASSERT_TRUE(TryBeginRun(RunKind::Check));
  { SettingsScope scope; }
  EXPECT_EQ(CurrentRun(), RunKind::Check);
  EndRun();
}

}  // namespace
