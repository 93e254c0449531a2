// The program's own configuration of the real site, with its host names sent
// to a stand-in on this machine: the stand-in's TLS listener takes port 443,
// and a plain listener takes port 80, where nothing may ever arrive with a
// cookie on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "harvest/fetch_all_answers.h"
#include "hide/hide_selected_answers.h"
#include "hide/settings_scope.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "net/routing.h"
#include "platform/memory_window_services.h"
#include "platform/site_config.h"
#include "selection/selection.h"
#include "site/stand_in_site.h"
#include "support/raw_http_server.h"
#include "text/fixed_texts.h"

namespace {

using test_support::RawHttpServer;
using test_support::ScriptedReply;

constexpr Control kList = Control::超级列表框1;

class SecureSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings.emplace();
    inet::EnsureReady();
    ClearCookies();
    ASSERT_TRUE(site.StartTls());
    const std::string tls = "127.0.0.1:" + std::to_string(site.TlsPort());
    const std::string clear = "127.0.0.1:" + std::to_string(plain.Port());
    inet::Routing routing;
    for (const char* host : {"zhidao.baidu.com", "wappass.baidu.com", "wapiknow.baidu.com"}) {
      routing.connectTo.push_back(std::string(host) + ":443:" + tls);
      routing.connectTo.push_back(std::string(host) + ":80:" + clear);
    }
    routing.trustedCertificatePem = site.CertificatePem();
    savedRouting = inet::SetRouting(routing);
    SetSite(SiteConfig{});  // the real site's addresses
    InstallWindowServices(&window);
    site.AddAccount(site::StandInSite::GenerateAccount("alice", "pw", 60));
  }
  void TearDown() override {
    settings.reset();
    inet::SetRouting(savedRouting);
    site.Stop();
    ClearCookies();
  }

  // The session as the login browser leaves it: for all of baidu.com, Secure.
  void LogIn(const std::string& session) {
    Cookie cookie;
    cookie.domain = "baidu.com";
    cookie.hostOnly = false;
    cookie.secure = true;
    cookie.httpOnly = true;
    cookie.name = site.SessionCookieName();
    cookie.value = session;
    StoreCookie(cookie);
  }
  void TickAll() {
    for (int row = 0; row < window.ListRowCount(kList); ++row) window.ListSetRowCheck(kList, row, 1);
    SelectionCount = window.ListRowCount(kList);
  }
  int Count(const std::string& status) {
    int n = 0;
    for (const auto& row : window.Rows()) n += Utf8FromGbk(row.cells[4]) == status;
    return n;
  }

  std::optional<SettingsScope> settings;
  inet::Routing savedRouting;
  site::StandInSite site;
  RawHttpServer plain{ScriptedReply::Answer("plain http")};
  MemoryWindowServices window;
};

TEST_F(SecureSiteTest, AFetchAndAHideGoOverTlsAloneWithTheSecureSession) {
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  TickAll();
  HideSelectedAnswers();
  EXPECT_EQ(Count("隐藏成功"), 60);

  const auto requests = site.Requests();
  ASSERT_FALSE(requests.empty());
  for (const auto& r : requests) {
    EXPECT_TRUE(r.tls) << r.requestLine;
    const auto cookie = std::find_if(r.headers.begin(), r.headers.end(), [](const auto& h) { return h.first == "Cookie"; });
    EXPECT_TRUE(cookie != r.headers.end() && cookie->second.find("BDUSS=") != std::string::npos) << r.requestLine;
  }
  EXPECT_TRUE(plain.Requests().empty()) << plain.Requests()[0].requestLine;
}

TEST_F(SecureSiteTest, AnHttpAddressOfTheSiteIsUpgradedNotSent) {
  LogIn(site.Session("alice"));
  SiteConfig clear;
  clear.scheme = "http";  // as the site's own pages name themselves
  SetSite(clear);
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  TickAll();
  HideSelectedAnswers();
  // No POST became a GET on the way: every hide is confirmed.
  EXPECT_EQ(Count("隐藏成功"), 60);
  EXPECT_TRUE(plain.Requests().empty());
}

TEST_F(SecureSiteTest, ARedirectToAnotherHostCannotReplaceTheSession) {
  const std::string session = site.Session("alice");
  LogIn(session);
  // The other host answers over plain http on this machine, and tries to set
  // the session for the site's whole domain and for its own host.
  RawHttpServer other(ScriptedReply::Answer(
      "moved", "Set-Cookie: BDUSS=ATTACKER; domain=baidu.com; path=/\r\nSet-Cookie: BDUSS=ATTACKER; path=/\r\n"));
  site::Fault redirect;
  redirect.kind = site::FaultKind::Redirect;
  redirect.location = other.Url("/elsewhere");
  redirect.times = 1;
  site.SetFault("/submit/user", redirect);
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  window.ListSetRowCheck(kList, 0, 1);
  SelectionCount = 1;
  HideSelectedAnswers();
  ASSERT_EQ(other.Requests().size(), 1u);

  for (const Cookie& c : StoredCookies()) {
    if (c.name == "BDUSS" && c.domain.find("baidu.com") != std::string::npos) {
      EXPECT_EQ(c.value, session);
    }
  }
  // The next fetch still lists the account's answers.
  FetchAllAnswers();
  EXPECT_EQ(window.Rows().size(), 60u);
}

TEST_F(SecureSiteTest, ACertificateTheProgramDoesNotTrustStopsEveryRequest) {
  inet::Routing untrusted = inet::SetRouting({});
  untrusted.trustedCertificatePem.clear();  // the system's authorities alone
  inet::SetRouting(untrusted);
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  EXPECT_EQ(window.Rows().size(), 0u);
  EXPECT_TRUE(site.Requests().empty()) << site.Requests()[0].requestLine;
  EXPECT_TRUE(plain.Requests().empty());
}

}  // namespace
