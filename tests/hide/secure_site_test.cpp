// The program's own configuration of the real site, with its host names sent
// to a stand-in on this machine: the stand-in's TLS listener takes port 443,
// and a plain listener takes port 80, where nothing may ever arrive with a
// cookie on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harvest/check_hidden_answers.h"
#include "harvest/fetch_all_answers.h"
#include "hide/hide_selected_answers.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "net/routing.h"
#include "platform/memory_window_services.h"
#include "platform/site_config.h"
#include "report/outcome_words.h"
#include "run/run_control.h"
#include "selection/selection.h"
#include "settings/settings_scope.h"
#include "site/stand_in_site.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
#include "support/site_routing.h"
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
    inet::SetRouting(RoutingToStandIn(site, plain.Port()));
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

// A hide sent on to an http:// address of the site: the follow-up goes over
// https to the same host, never in clear and never dropped.
TEST_F(SecureSiteTest, ARedirectToTheSitesHttpAddressIsFollowedOverHttps) {
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  window.ListSetRowCheck(kList, 0, 1);
  SelectionCount = 1;
  site::Fault toHttp;
  toHttp.kind = site::FaultKind::Redirect;
  toHttp.location = "http://zhidao.baidu.com/uhome/answer?filter=1&pn=0";
  toHttp.times = 1;
  site.SetFault("/submit/user", toHttp);
  site.ClearRequests();
  HideSelectedAnswers();
  const auto requests = site.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].requestLine, "GET /uhome/answer?filter=1&pn=0 HTTP/1.1");
  EXPECT_TRUE(requests[1].tls);
  EXPECT_EQ(site::HeaderValue(requests[1], "Host"), "zhidao.baidu.com");
  EXPECT_TRUE(plain.Requests().empty());
}

// A sibling host of the site's own domain, reached by a redirect in the middle
// of a hide, tries to replace the session and to shadow it on the hide's
// path. A browser would allow both; the run keeps the session it started
// with, and says so once.
TEST_F(SecureSiteTest, ASiblingHostCannotSwapOrShadowTheSessionMidRun) {
  struct Heard : RunObserver {
    std::mutex mutex;
    std::vector<Text> hosts;
    void SessionKept(const Text& host) override {
      std::lock_guard lock(mutex);
      hosts.push_back(host);
    }
  } heard;
  const std::string session = site.Session("alice");
  LogIn(session);
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  for (int row = 0; row < 4; ++row) window.ListSetRowCheck(kList, row, 1);
  SelectionCount = 4;

  site::Fault toSibling;
  toSibling.kind = site::FaultKind::Redirect;
  toSibling.location = "https://sib.baidu.com/swap";
  toSibling.times = 2;
  site.SetFault("/submit/user", toSibling);
  site::Fault swap;
  swap.kind = site::FaultKind::Redirect;
  swap.location = "https://zhidao.baidu.com/uhome/answer?filter=1&pn=0";
  swap.setCookies = {"BDUSS=TOSSED; Domain=baidu.com; Path=/", "BDUSS=SHADOW; Domain=baidu.com; Path=/submit"};
  site.SetFault("/swap", swap);
  site.ClearRequests();

  RunObserver* before = InstallRunObserver(&heard);
  ASSERT_TRUE(TryBeginRun(RunKind::Hide));
  HideSelectedAnswers();
  EndRun();
  InstallRunObserver(before);

  // Two rows met the swap; the hides after them went with the login's session alone.
  std::vector<std::string> cookies;
  for (const auto& r : site.Requests()) {
    if (r.requestLine.find(" /submit/user") != std::string::npos) cookies.push_back(site::HeaderValue(r, "Cookie"));
  }
  ASSERT_EQ(cookies.size(), 4u);
  for (const std::string& sent : cookies) EXPECT_EQ(sent, "BDUSS=" + session);
  EXPECT_EQ(Count("隐藏成功"), 2);
  EXPECT_EQ(heard.hosts, std::vector<Text>{"sib.baidu.com"});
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

// A certificate that fails the checks, whether nobody trusts it or the
// machine's clock is 30 days ahead (which makes a good certificate look
// expired), ends a page read at once with its reason: asking again in a
// second cannot help. The fetch and the check alike; the check marks nothing.
TEST_F(SecureSiteTest, ACertificateThatFailsEndsThePageReadsAtOnceWithItsReason) {
  site::StandInSite expired;  // as a clock 30 days ahead sees a certificate made today
  ASSERT_TRUE(expired.StartTls(0, -std::chrono::hours(24 * 30)));
  struct Case {
    const char* name;
    std::string pem;
    int port;
  };
  const Case cases[] = {
      {"not trusted", "", site.TlsPort()},
      {"a clock 30 days ahead", expired.CertificatePem(), expired.TlsPort()},
  };
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 60u);
  const auto before = window.Rows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inet::Routing routing;
    routing.connectTo.push_back("zhidao.baidu.com:443:127.0.0.1:" + std::to_string(c.port));
    routing.trustedCertificatePem = c.pem;
    site.ClearRequests();
    {
      // Puts the routing back when the case ends (the recorders' scopes below
      // put back what they found, this case's routing).
      const SettingsScope caseSettings;
      inet::SetRouting(routing);

      RunRecorderScope check;
      CheckHiddenAnswers();
      ASSERT_TRUE(check.observer.CheckEndSeen().has_value());
      EXPECT_EQ(check.observer.CheckEndSeen()->end, FetchEnd::Certificate);
      EXPECT_EQ(check.observer.CheckEndSeen()->marked, 0);
      EXPECT_EQ(check.observer.FetchRequests(), 1);
      EXPECT_TRUE(check.clock.Waits().empty());
      for (size_t row = 0; row < before.size(); ++row) EXPECT_EQ(window.Rows()[row].cells[4], before[row].cells[4]);

      RunRecorderScope fetch;
      FetchAllAnswers();
      EXPECT_TRUE(window.Rows().empty());
      EXPECT_EQ(fetch.observer.FetchEndSeen(), FetchEnd::Certificate);
      EXPECT_EQ(fetch.observer.FetchRequests(), 1);
      EXPECT_TRUE(fetch.clock.Waits().empty());
      const std::string words = Utf8FromGbk(DescribeFetchOutcome(FetchEnd::Certificate, 0, fetch.observer.Lost()));
      EXPECT_EQ(words.rfind("证书无效: ", 0), 0u) << words;
      EXPECT_NE(words.find("第 1 页"), std::string::npos) << words;
      const std::string advice = "(检查电脑的日期时间, 或代理/安全软件是否在拦截 https)";
      EXPECT_EQ(words.substr(words.size() - advice.size()), advice) << words;

      EXPECT_TRUE(site.Requests().empty());
      EXPECT_TRUE(expired.Requests().empty());
    }
    // The session's pages come back once the certificate is good.
    FetchAllAnswers();
    ASSERT_EQ(window.Rows().size(), 60u);
  }
  expired.Stop();
}

// A page sent on from https to a plain http address is refused, named as
// such, at once; nothing arrives in clear text.
TEST_F(SecureSiteTest, ARedirectToPlainHttpEndsThePageReadsAtOnce) {
  RunRecorderScope run;
  LogIn(site.Session("alice"));
  site::Fault clear;
  clear.kind = site::FaultKind::Redirect;
  clear.location = "http://zhidao.baidu.com/uhome/answer?filter=1&pn=25";
  clear.pageOffset = 25;
  site.SetFault("/uhome/answer", clear);
  FetchAllAnswers();
  EXPECT_EQ(window.Rows().size(), 25u);
  EXPECT_EQ(run.observer.FetchEndSeen(), FetchEnd::InsecureRedirect);
  EXPECT_EQ(run.observer.FetchRequests(), 3);  // the first page twice, the second once
  EXPECT_TRUE(run.clock.Waits().empty());
  EXPECT_EQ(Utf8FromGbk(DescribeFetchOutcome(FetchEnd::InsecureRedirect, 25, {})),
            "网站把请求重定向到不加密的 http 地址, 已拒绝; 第 2 页未能读取, 列表可能不完整");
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
    const size_t fetchRequests = site.Requests().size();
    TickAll();
    HideSelectedAnswers();
    // A hide sent just as the site closed the connection cannot be told from
    // one the site took before it closed: the list settles it, and the
    // window says what the site did.
    EXPECT_EQ(Count("隐藏成功"), 60);
    std::map<Text, bool> hiddenOnSite;
    for (const auto& a : site.Answers("alice")) hiddenOnSite[a.id] = a.hidden;
    for (const auto& row : window.Rows())
      EXPECT_EQ(Utf8FromGbk(row.cells[4]) == "隐藏成功", hiddenOnSite[row.cells[2]]);

    std::map<std::string, int> sent;
    const auto requests = site.Requests();
    for (size_t i = 0; i < requests.size(); ++i) {
      // The fetch's pages; the hides, and any reading of the list that settles one.
      if (i < fetchRequests || requests[i].requestLine.rfind("POST", 0) == 0) {
        ++sent[requests[i].requestLine + "|" + requests[i].body];
      }
    }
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
// reply. Sent again on a new connection, it could be taken twice: the row is
// unconfirmed instead, the next row goes out once, on a new connection, and
// the list at the end shows the site took it.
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

  std::vector<site::RecordedRequest> hides;
  for (const auto& r : site.Requests()) {
    if (r.requestLine.rfind("POST", 0) == 0) hides.push_back(r);
  }
  ASSERT_EQ(hides.size(), 3u);
  EXPECT_EQ(Distinct(std::vector<std::string>{hides[0].body, hides[1].body, hides[2].body}).size(), 3u);
  EXPECT_EQ(hides[1].connection, hides[0].connection);
  EXPECT_GT(hides[2].connection, hides[1].connection);
  const auto rows = run.observer.Rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[0].hidden);
  EXPECT_FALSE(rows[1].hidden);
  EXPECT_EQ(rows[1].failure.kind, TransferFailure::Kind::Reset);
  EXPECT_TRUE(rows[1].failure.unconfirmed);
  EXPECT_TRUE(rows[2].hidden);
  EXPECT_EQ(Count("隐藏成功"), 3);
}

// The site closes the kept connection after every hide: a hide that goes out
// just as it closes may never be taken. Each row ends hidden, none is sent
// more than twice, and the site lists nothing afterwards.
TEST_F(SecureSiteTest, TheCloseFaultOnTwoThousandRowsEndsWithEveryRowHidden) {
  RunRecorderScope run;
  site.AddAccount(site::StandInSite::GenerateAccount("alice", "pw", 2000));
  LogIn(site.Session("alice"));
  FetchAllAnswers();
  ASSERT_EQ(window.Rows().size(), 2000u);
  TickAll();
  site.ClearRequests();
  site.SetFault("/submit/user", {.kind = site::FaultKind::CloseAfterReply});

  HideSelectedAnswers();

  site.ClearFaults();
  EXPECT_EQ(Count("隐藏成功"), 2000);
  std::map<std::string, int> sent;
  for (const auto& r : site.Requests()) {
    if (r.requestLine.rfind("POST", 0) == 0) ++sent[r.body];
  }
  EXPECT_EQ(sent.size(), 2000u);
  int unconfirmed = 0;
  for (const auto& row : run.observer.Rows()) unconfirmed += row.failure.unconfirmed;
  int resent = 0;
  for (const auto& row : run.observer.Settled()) resent += row.how == Settlement::Resent;
  for (const auto& [body, times] : sent) EXPECT_LE(times, 2) << body;
  std::cout << "close fault, 2000 rows: " << unconfirmed << " unconfirmed, " << resent << " sent again\n";
  for (const auto& answer : site.Answers("alice")) EXPECT_TRUE(answer.hidden) << answer.id;
  FetchAllAnswers();
  EXPECT_EQ(window.Rows().size(), 0u);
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
