// Which connection each page request of the stand-in site came on, with and
// without a connection scope on the requesting thread.
#include "net/connection_scope.h"

#include <gtest/gtest.h>

#include <barrier>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "net/cookie_store.h"
#include "net/routing.h"
#include "net/simple_get.h"
#include "site/stand_in_site.h"
#include "support/raw_http_server.h"

namespace {

class ConnectionScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inet::EnsureReady();
    ClearCookies();
    ASSERT_TRUE(site.Start(0));
  }
  void TearDown() override { site.Stop(); }

  // Asks for a page; returns the connection it came on (0: it did not arrive once).
  int Get(const std::string& path) {
    const size_t before = site.Requests().size();
    SimpleHttpGet("http://127.0.0.1:" + std::to_string(site.Port()) + path);
    const auto requests = site.Requests();
    return requests.size() == before + 1 ? requests.back().connection : 0;
  }

  site::StandInSite site;
};

TEST_F(ConnectionScopeTest, KeptWithinAScopeAndNeverCarriedIntoTheNext) {
  // Without a scope every request has a connection of its own.
  const int a = Get("/a");
  const int b = Get("/b");
  EXPECT_NE(a, b);
  int first = 0;
  {
    const inet::ConnectionScope scope;
    first = Get("/c");
    EXPECT_EQ(Get("/d"), first);
    {
      const inet::ConnectionScope nested;  // changes nothing
      EXPECT_EQ(Get("/e"), first);
    }
    EXPECT_EQ(Get("/f"), first);
  }
  EXPECT_GT(first, b);
  const inet::ConnectionScope next;
  const int second = Get("/g");
  EXPECT_GT(second, first);
  EXPECT_EQ(Get("/h"), second);
}

// The site closed the kept connection while it was idle: the next page is
// asked for once, on a new connection that resumes the TLS session.
TEST_F(ConnectionScopeTest, AConnectionTheSiteClosedIsReopenedAndThePageAskedForOnce) {
  ASSERT_TRUE(site.StartTls());
  inet::Routing routing;
  routing.connectTo.push_back("zhidao.baidu.com:443:127.0.0.1:" + std::to_string(site.TlsPort()));
  routing.trustedCertificatePem = site.CertificatePem();
  const inet::Routing saved = inet::SetRouting(routing);
  for (const std::string& origin :
       {"http://127.0.0.1:" + std::to_string(site.Port()), std::string("https://zhidao.baidu.com")}) {
    SCOPED_TRACE(origin);
    site::Fault close;
    close.kind = site::FaultKind::CloseAfterReply;
    close.times = 1;
    site.SetFault("/a", close);
    const inet::ConnectionScope scope;
    const auto get = [&](const std::string& path) {
      const size_t before = site.Requests().size();
      SimpleHttpGet(origin + path);
      const auto requests = site.Requests();
      EXPECT_EQ(requests.size(), before + 1) << path;
      return requests.back();
    };
    const auto first = get("/a");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the close arrives
    const auto second = get("/b");
    EXPECT_GT(second.connection, first.connection);
    EXPECT_EQ(second.tlsResumed, first.tls);
    EXPECT_EQ(get("/c").connection, second.connection);
  }
  inet::SetRouting(saved);
}

// Each thread keeps a connection of its own, even while both go at once.
TEST_F(ConnectionScopeTest, TwoThreadsNeverShareAConnection) {
  constexpr int kRequests = 20;
  std::barrier step(2);
  std::vector<int> seen[2];
  auto run = [&](int thread) {
    const inet::ConnectionScope scope;
    for (int i = 0; i < kRequests; ++i) {
      step.arrive_and_wait();
      SimpleHttpGet("http://127.0.0.1:" + std::to_string(site.Port()) + "/t" + std::to_string(thread));
    }
  };
  std::thread one(run, 0);
  std::thread two(run, 1);
  one.join();
  two.join();
  for (const auto& r : site.Requests())
    seen[r.requestLine.find("/t0") != std::string::npos ? 0 : 1].push_back(r.connection);
  ASSERT_EQ(seen[0].size(), size_t{kRequests});
  ASSERT_EQ(seen[1].size(), size_t{kRequests});
  const std::set<int> ofOne(seen[0].begin(), seen[0].end());
  const std::set<int> ofTwo(seen[1].begin(), seen[1].end());
  EXPECT_EQ(ofOne.size(), 1u);
  EXPECT_EQ(ofTwo.size(), 1u);
  EXPECT_NE(*ofOne.begin(), *ofTwo.begin());
}

// The page request's bytes: the old browser's form, and within a run the
// keep-alive an HTTP/1.0 request needs to keep its connection.
TEST(SimpleGetBytes, KeepAliveIsAskedForWithinAScopeAlone) {
  inet::EnsureReady();
  ClearCookies();
  test_support::RawHttpServer server(test_support::ScriptedReply::Answer("page body"));
  const std::string head =
      "GET /uhome/answer?filter=1&pn=25 HTTP/1.0\r\n"
      "Host: 127.0.0.1:" +
      std::to_string(server.Port()) +
      "\r\n"
      "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
      "Accept: */*\r\n";
  for (const bool scoped : {false, true}) {
    SCOPED_TRACE(scoped);
    std::optional<inet::ConnectionScope> scope;
    if (scoped) scope.emplace();
    const size_t before = server.Requests().size();
    EXPECT_EQ(SimpleHttpGet(server.Url("/uhome/answer?filter=1&pn=25")), "page body");
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().raw, head + (scoped ? "Connection: keep-alive\r\n" : "") + "\r\n");
  }
}

}  // namespace
