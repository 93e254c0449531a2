// The program's own configuration of the real site, with its host names sent
// to a stand-in on this machine: the stand-in's TLS listener takes port 443,
// and a plain listener takes port 80, where nothing may ever arrive with a
// cookie on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harvest/fetch_all_answers.h"
#include "hide/hide_selected_answers.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "net/routing.h"
#include "platform/memory_window_services.h"
#include "platform/site_config.h"
#include "run/run_control.h"
#include "selection/selection.h"
#include "settings/settings_scope.h"
#include "site/stand_in_site.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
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
    LinkStopToTransport();  // as each program does at start-up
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
    inet::SetRouting(routing);
    SetSite(SiteConfig{});  // the real site's addresses
    InstallWindowServices(&window);
    site.AddAccount(site::StandInSite::GenerateAccount("alice", "pw", 60));
  }
  void TearDown() override {
    settings.reset();
    site.Stop();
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

  // The connections the requests to `pathPrefix` came on, in order.
  std::vector<int> ConnectionsOf(const std::string& pathPrefix) {
    std::vector<int> out;
    for (const auto& r : site.Requests()) {
      if (r.requestLine.find(" " + pathPrefix) != std::string::npos) out.push_back(r.connection);
    }
    return out;
  }
  template <typename T>
  static std::set<T> Distinct(const std::vector<T>& values) {
    return {values.begin(), values.end()};
  }
  int LastConnection() {
    const auto requests = site.Requests();
    return requests.empty() ? 0 : requests.back().connection;
  }

  std::optional<SettingsScope> settings;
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
    const auto cookie =
        std::find_if(r.headers.begin(), r.headers.end(), [](const auto& h) { return h.first == "Cookie"; });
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

// A run keeps one connection from its first request to its last, and the
// next run opens its own.
TEST_F(SecureSiteTest, ARunKeepsOneConnectionAndTheNextRunOpensItsOwn) {
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  const auto fetch = Distinct(ConnectionsOf("/uhome/answer"));
  EXPECT_EQ(fetch.size(), 1u);

  TickAll();
  HideSelectedAnswers();
  EXPECT_EQ(Count("隐藏成功"), 60);
  const auto hide = Distinct(ConnectionsOf("/submit/user"));
  EXPECT_EQ(hide.size(), 1u);
  EXPECT_GT(*hide.begin(), *fetch.rbegin());

  site.ClearRequests();
  FetchAllAnswers();
  const auto again = Distinct(ConnectionsOf("/uhome/answer"));
  ASSERT_EQ(again.size(), 1u);
  EXPECT_GT(*again.begin(), *hide.begin());
}

// The site closes a kept connection right after a reply: the next request
// goes out once, on a new connection that resumes the run's TLS session, and
// the fetch lists every answer.
TEST_F(SecureSiteTest, AConnectionTheSiteClosedIsReopenedAndTheRequestSentOnce) {
  struct Case {
    const char* path;
    int pageOffset;
  };
  for (const Case& c : {Case{"/uhome/answer", 25}, Case{"/submit/user", -1}}) {
    SCOPED_TRACE(c.path);
    site.ClearRequests();
    site.ClearFaults();
    site.AddAccount(site::StandInSite::GenerateAccount("alice", "pw", 60));  // all shown again
    LogIn(site.Session("alice"));
    site::Fault close;
    close.kind = site::FaultKind::CloseAfterReply;
    close.pageOffset = c.pageOffset;
    close.times = 1;
    site.SetFault(c.path, close);
    FetchAllAnswers();
    ASSERT_EQ(window.Rows().size(), 60u);
    TickAll();
    HideSelectedAnswers();
    // A hide sent just as the site closed the connection cannot be told from
    // one the site took before it closed: that row may fail, never count twice,
    // and the window says what the site did.
    EXPECT_GE(Count("隐藏成功"), 59);
    std::map<Text, bool> hiddenOnSite;
    for (const auto& a : site.Answers("alice")) hiddenOnSite[a.id] = a.hidden;
    for (const auto& row : window.Rows())
      EXPECT_EQ(Utf8FromGbk(row.cells[4]) == "隐藏成功", hiddenOnSite[row.cells[2]]);

    std::map<std::string, int> sent;
    for (const auto& r : site.Requests()) ++sent[r.requestLine + "|" + r.body];
    for (const auto& [request, times] : sent) {
      // A page of answers is asked for twice, the end page (pn=75) and each hide once.
      const bool twice = request.rfind("GET", 0) == 0 && request.find("pn=75 ") == std::string::npos;
      EXPECT_EQ(times, twice ? 2 : 1) << request;
    }
    // Whether the new connection resumes the TLS session depends on the
    // session ticket having arrived before the close (TLS 1.3 sends it after
    // the handshake): the connection scope's own test checks resumption.
    const auto connections = ConnectionsOf(c.path);
    EXPECT_EQ(Distinct(connections).size(), 2u);
  }
}

// The site takes a hide and drops the kept connection without a byte of
// reply. Sent again on a new connection, it could be taken twice: the row
// fails instead, and the next row goes out once, on a new connection.
TEST_F(SecureSiteTest, AHideIsNeverSentTwice) {
  RunRecorderScope run;
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  for (int row = 0; row < 3; ++row) window.ListSetRowCheck(kList, row, 1);
  SelectionCount = 3;
  site.ClearRequests();
  // Set once the first hide is done, so the second one meets it on the kept connection.
  run.observer.afterRow = [this](int row) {
    if (row != 0) return;
    site::Fault drop;
    drop.kind = site::FaultKind::Drop;
    drop.times = 1;
    site.SetFault("/submit/user", drop);
  };
  HideSelectedAnswers();

  const auto hides = site.Requests();
  ASSERT_EQ(hides.size(), 3u);
  EXPECT_EQ(Distinct(std::vector<std::string>{hides[0].body, hides[1].body, hides[2].body}).size(), 3u);
  EXPECT_EQ(hides[1].connection, hides[0].connection);
  EXPECT_GT(hides[2].connection, hides[1].connection);
  const auto rows = run.observer.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].hidden);
  EXPECT_FALSE(rows[1].hidden);
  EXPECT_EQ(rows[1].failure.kind, RowFailure::Kind::Reset);
  EXPECT_TRUE(rows[2].hidden);
}

// A stop cuts the transfer in flight on a kept connection at once; that
// connection is not used again.
TEST_F(SecureSiteTest, StopCutsAKeptAliveTransferAtOnce) {
  LogIn(site.Session("alice"));
  site::Fault stall;
  stall.kind = site::FaultKind::Stall;
  stall.pageOffset = 25;
  site.SetFault("/uhome/answer", stall);
  std::thread fetch([] {
    TryBeginRun(RunKind::Fetch);
    FetchAllAnswers();
    EndRun();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ConnectionsOf("/uhome/answer").size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto connections = ConnectionsOf("/uhome/answer");
  ASSERT_EQ(connections.size(), 3u);
  EXPECT_EQ(Distinct(connections).size(), 1u);  // the stalled page came on the kept connection
  const auto stopAt = std::chrono::steady_clock::now();
  RequestStop();
  fetch.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::seconds(1));
  EXPECT_EQ(window.Rows().size(), 25u);

  site.ClearFaults();
  FetchAllAnswers();
  EXPECT_EQ(window.Rows().size(), 60u);
  EXPECT_GT(*Distinct(ConnectionsOf("/uhome/answer")).rbegin(), connections.front());
}

}  // namespace
