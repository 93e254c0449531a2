#include "net/cookie_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "net/cookie_rules.h"
#include "net/inet.h"
#include "net/simple_get.h"
#include "support/raw_http_server.h"
#include "text/fixed_texts.h"

namespace {

using test_support::RawHttpServer;
using test_support::ScriptedReply;

class SimpleGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    inet::EnsureReady();
    ClearCookies();
  }
  void TearDown() override { ClearCookies(); }
};

TEST_F(SimpleGetTest, RequestBytesAreExactlyTheOldBrowserForm) {
  RawHttpServer server(ScriptedReply::Answer("page body"));
  EXPECT_EQ(SimpleHttpGet(server.Url("/uhome/answer?filter=1&pn=25#top")), "page body");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].raw,
            "GET /uhome/answer?filter=1&pn=25 HTTP/1.0\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.Port()) +
                "\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                "Accept: */*\r\n"
                "\r\n");
}

// The system proxy is used, as a browser uses it, but never for this machine
// itself: a stand-in site on loopback gets the request (and the session
// cookie) directly, whatever the proxy variables say.
TEST_F(SimpleGetTest, LoopbackNeverGoesThroughTheProxy) {
  RawHttpServer site(ScriptedReply::Answer("from the site"));
  RawHttpServer proxy(ScriptedReply::Answer("from the proxy"));
  const std::string saved = std::getenv("no_proxy") ? std::getenv("no_proxy") : "";
  const std::string savedUpper = std::getenv("NO_PROXY") ? std::getenv("NO_PROXY") : "";
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  setenv("http_proxy", proxy.Url("").c_str(), 1);
  setenv("https_proxy", proxy.Url("").c_str(), 1);
  const Bytes direct = SimpleHttpGet(site.Url("/page"));
  const Bytes byName = SimpleHttpGet("http://localhost:" + std::to_string(site.Port()) + "/page");
  // A host that is not this machine still goes through the proxy, and over
  // https: a tunnel, not a request in clear text.
  SimpleHttpGet("http://answers.invalid/page");
  const size_t throughProxy = proxy.Requests().size();
  // The user's own no_proxy adds to this machine's exemption.
  setenv("no_proxy", "answers.invalid", 1);
  const Bytes directWithOwnList = SimpleHttpGet(site.Url("/page"));
  SimpleHttpGet("http://answers.invalid/page");
  unsetenv("http_proxy");
  unsetenv("https_proxy");
  unsetenv("no_proxy");
  if (!saved.empty()) setenv("no_proxy", saved.c_str(), 1);
  if (!savedUpper.empty()) setenv("NO_PROXY", savedUpper.c_str(), 1);
  EXPECT_EQ(direct, "from the site");
  EXPECT_EQ(byName, "from the site");
  EXPECT_EQ(directWithOwnList, "from the site");
  ASSERT_EQ(throughProxy, 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "CONNECT answers.invalid:443 HTTP/1.1");
  EXPECT_EQ(proxy.Requests().size(), 1u) << "a host the user's no_proxy names went through the proxy";
}

TEST_F(SimpleGetTest, SharedCookiesGoOutAndStoredOnesComeBack) {
  RawHttpServer server(ScriptedReply::Answer("ok", "Set-Cookie: fresh=1; Path=/\r\n"));
  Cookie login;
  login.domain = "127.0.0.1";
  login.name = "BDUSS";
  login.value = "abc123";
  StoreCookie(login);
  Cookie elsewhere = login;
  elsewhere.domain = "example.org";
  elsewhere.value = "not-for-this-host";
  StoreCookie(elsewhere);

  SimpleHttpGet(server.Url("/a"));
  SimpleHttpGet(server.Url("/b"));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Cookie"), "BDUSS=abc123");
  // The reply's cookie went into the same store and out with the next request.
  const std::string both = requests[1].Header("Cookie");
  EXPECT_TRUE(both == "BDUSS=abc123; fresh=1" || both == "fresh=1; BDUSS=abc123") << both;

  RemoveCookie(login);
  SimpleHttpGet(server.Url("/c"));
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "fresh=1");
}

// A page of this machine, reached through a proxy on this machine, sends the
// request on to the site in clear text: the connection would be this
// machine's (the proxy), but the host the request names is not, and nothing
// leaves, the cookie least of all.
TEST_F(SimpleGetTest, ARedirectInClearTextNeverLeavesThroughALocalProxy) {
  RawHttpServer proxy(ScriptedReply::Answer("moved", "Location: http://zhidao.baidu.com/page\r\n", 302, "Found"));
  StoreCookie({.domain = "baidu.com", .hostOnly = false, .name = "BDUSS", .value = "secret"});
  const std::string saved = std::getenv("no_proxy") ? std::getenv("no_proxy") : "";
  setenv("no_proxy", "none.invalid", 1);
  setenv("http_proxy", proxy.Url("").c_str(), 1);
  SimpleHttpGet("http://127.0.0.2:9/start");
  unsetenv("http_proxy");
  setenv("no_proxy", saved.c_str(), 1);
  // The page's own request went through the proxy; the redirect's did not.
  const auto requests = proxy.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].requestLine.find("127.0.0.2"), std::string::npos) << requests[0].requestLine;
  EXPECT_EQ(requests[0].Header("Cookie"), "");
}

TEST_F(SimpleGetTest, FailuresGiveWhatArrivedOrNothing) {
  auto server = std::make_unique<RawHttpServer>(ScriptedReply::ResetMidBody("0123456789abcdef", 10));
  // A body cut off in the middle: the bytes that came.
  EXPECT_EQ(SimpleHttpGet(server->Url("/")), "0123456789");

  // Error statuses still give their body.
  server->SetReply(ScriptedReply::Answer("not found page", "", 404, "Not Found"));
  EXPECT_EQ(SimpleHttpGet(server->Url("/")), "not found page");

  // Nothing listening, no address, an address that does not parse, another scheme.
  const std::string gone = server->Url("/");
  server.reset();
  EXPECT_EQ(SimpleHttpGet(gone), "");
  EXPECT_EQ(SimpleHttpGet(""), "");
  EXPECT_EQ(SimpleHttpGet("#only-a-fragment"), "");
  EXPECT_EQ(SimpleHttpGet("http://[broken/"), "");
  EXPECT_EQ(SimpleHttpGet("ftp://127.0.0.1/"), "");
}

TEST_F(SimpleGetTest, StalledServerEndsTheRequest) {
  RawHttpServer server(ScriptedReply::Stall());
  SetSimpleGetStallSeconds(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SimpleHttpGet(server.Url("/")), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  SetSimpleGetStallSeconds(30);
}

TEST_F(SimpleGetTest, HugeReplyIsCut) {
  RawHttpServer server(ScriptedReply::Huge(kSimpleGetMaxBytes + 1000));
  EXPECT_EQ(SimpleHttpGet(server.Url("/")).size(), kSimpleGetMaxBytes);
}

TEST_F(SimpleGetTest, CookieNamesTheStoreCannotHoldAreRefused) {
  // libcurl would read "=v; path=/" as a cookie named "path".
  for (const char* name : {"", " a", "a ", "a=b", "a;b", "a\r\nb"}) {
    EXPECT_FALSE(StoreCookieForUrl("http://h/", name, "v; path=/")) << name;
  }
  EXPECT_FALSE(StoreCookieForUrl("no host", "a", "v"));
  EXPECT_TRUE(StoredCookies().empty());
  EXPECT_TRUE(StoreCookieForUrl("http://h/", "a b", "v"));
  ASSERT_EQ(StoredCookies().size(), 1u);
  EXPECT_EQ(StoredCookies()[0].name, "a b");
}

// --- A reply's cookies: one door, one set of rules -------------------------

std::vector<std::string> StoredPairs() {
  std::vector<std::string> pairs;
  for (const Cookie& c : StoredCookies()) pairs.push_back(c.domain + " " + c.path + " " + c.name + "=" + c.value);
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST_F(SimpleGetTest, OnlyRealSetCookieLinesWithinTheLimitsReachTheStore) {
  const std::string big(90 * 1024, 'v');
  struct Case {
    const char* what;
    std::string headers;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"a header that merely holds the words",
       "X-Requests: BDUSS=INJECTED; Domain=baidu.com; Path=/; note=Set-Cookie: \r\n",
       {}},
      {"the words inside a real header's value", "X-Note: a; Set-Cookie: injected=1\r\n", {}},
      {"a folded line", "X-Note: a\r\n Set-Cookie: folded=1\r\n", {}},
      {"real lines in any case",
       "Set-Cookie: a=1\r\nset-cookie:b=2\r\nSET-COOKIE:  c=3; Path=/x\r\n",
       {"h.example / a=1", "h.example / b=2", "h.example /x c=3"}},
      {"a 90 KB cookie", "Set-Cookie: big=" + big + "\r\n", {}},
      {"4096 bytes in all",
       "Set-Cookie: n=" + std::string(4096 - 2 - 8, 'v') + "; Path=/\r\n",
       {"h.example / n=" + std::string(4096 - 2 - 8, 'v')}},
      {"4097 bytes in all", "Set-Cookie: n=" + std::string(4096 - 2 - 8 + 1, 'v') + "; Path=/\r\n", {}},
      {"a control byte in the value", std::string("Set-Cookie: c=a\x01z\r\n"), {}},
      {"DEL in the name", std::string("Set-Cookie: c\x7f=1\r\n"), {}},
      {"a control byte in an attribute", std::string("Set-Cookie: c=1; Path=/\x1b[2J\r\n"), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearCookies();
    StoreReplyCookies("http://h.example/", "HTTP/1.1 200 OK\r\n" + c.headers + "\r\n", nullptr);
    EXPECT_EQ(StoredPairs(), c.stored);
  }
}

TEST_F(SimpleGetTest, AReplyStoresFiftyCookiesAtMostAndStopsOnStop) {
  std::string headers = "HTTP/1.1 200 OK\r\n";
  for (int i = 0; i < 6000; ++i) headers += "Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  EXPECT_EQ(StoreReplyCookies("http://h.example/", headers, nullptr), 50);
  const std::vector<std::string> first = StoredPairs();
  ASSERT_EQ(first.size(), 50u);
  EXPECT_NE(std::find(first.begin(), first.end(), "h.example / c49=49"), first.end());

  // The next reply's cookies of new names: the store stops growing at its cap.
  for (int reply = 1; reply < 10; ++reply) {
    std::string more = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 50; ++i) more += "Set-Cookie: r" + std::to_string(reply) + "x" + std::to_string(i) + "=1\r\n";
    StoreReplyCookies("http://h.example/", more, nullptr);
  }
  EXPECT_EQ(StoredCookies().size(), inet::kMaxStoredCookies);

  ClearCookies();
  inet::Cancellation stopped;
  stopped.Cancel();
  EXPECT_EQ(StoreReplyCookies("http://h.example/", headers, &stopped), 0);
  EXPECT_TRUE(StoredCookies().empty());
}

// As with the request transport: the next hop sends what the store holds.
TEST_F(SimpleGetTest, EachHopSendsWhatTheStoreHolds) {
  RawHttpServer server;
  server.SetReplyFor("/a", ScriptedReply::Answer("moved",
                                                 "Location: /b\r\nSet-Cookie: BDUSS=TOSSED; Path=/\r\n"
                                                 "Set-Cookie: fresh=1; Path=/\r\n",
                                                 302, "Found"));
  server.SetReplyFor("/b", ScriptedReply::Answer("arrived"));
  StoreCookie({.domain = "127.0.0.1", .name = "BDUSS", .value = "ORIG"});
  EXPECT_EQ(SimpleHttpGet(server.Url("/a")), "arrived");
  ASSERT_EQ(server.Requests().size(), 2u);
  const std::string sent = server.Requests()[1].Header("Cookie");
  EXPECT_TRUE(sent == "BDUSS=ORIG; fresh=1" || sent == "fresh=1; BDUSS=ORIG") << sent;
}

// Only the login sets the session: a reply can neither replace its cookies,
// shadow them with a cookie of the same name elsewhere, nor remove them. The
// first try is noted once; the same cookie again is no try at all.
TEST_F(SimpleGetTest, NoReplySetsOrShadowsTheSession) {
  struct Case {
    const char* url;
    const char* line;
    const char* noted;  // host, or "" when nothing is noted
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"https://sib.baidu.com/", "BDUSS=TOSSED; Domain=baidu.com; Path=/", "sib.baidu.com", {}},
      {"https://zhidao.baidu.com/", "BDUSS=TOSSED; Path=/submit", "zhidao.baidu.com", {}},
      {"https://zhidao.baidu.com/", "BDUSS=TOSSED", "zhidao.baidu.com", {}},
      {"https://zhidao.baidu.com/", "BDUSS=; Domain=baidu.com; Path=/; Max-Age=0", "zhidao.baidu.com", {}},
      {"https://zhidao.baidu.com/", "BDUSS=ORIG; Domain=baidu.com; Path=/; Secure", "", {}},
      {"https://sib.baidu.com/", "BAIDUID=x; Domain=baidu.com; Path=/", "", {"baidu.com / BAIDUID=x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " " + c.line);
    ClearCookies();
    StoreCookie({.domain = "baidu.com", .hostOnly = false, .secure = true, .name = "BDUSS", .value = "ORIG"});
    inet::MarkSessionWatch();
    StoreReplyCookies(c.url, "HTTP/1.1 302 Found\r\nSet-Cookie: " + std::string(c.line) + "\r\n\r\n", nullptr);
    StoreReplyCookies(c.url, "HTTP/1.1 302 Found\r\nSet-Cookie: " + std::string(c.line) + "\r\n\r\n", nullptr);
    std::vector<std::string> expected = c.added;
    expected.push_back("baidu.com / BDUSS=ORIG");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredPairs(), expected);
    EXPECT_EQ(inet::TakeSessionCookieAttempt(), c.noted);
    EXPECT_EQ(inet::TakeSessionCookieAttempt(), "");  // once
  }
  // A cookie the login did not set is a reply's to change.
  ClearCookies();
  StoreReplyCookies("https://zhidao.baidu.com/", "Set-Cookie: BDUSS=FROM-A-REPLY; Path=/\r\n", nullptr);
  StoreReplyCookies("https://zhidao.baidu.com/", "Set-Cookie: BDUSS=NEWER; Path=/\r\n", nullptr);
  EXPECT_EQ(StoredPairs(), std::vector<std::string>{"zhidao.baidu.com / BDUSS=NEWER"});
}

// libcurl matches cookie names in any case and splits its lines at TABs: a
// reply may not reach the session through either ("bduss" replacing BDUSS,
// "BDUSS<TAB>TOSSED=" read back as BDUSS=TOSSED), and the try is noted.
TEST_F(SimpleGetTest, NoReplyTakesTheSessionByAnotherCaseOrATab) {
  for (const char* line : {"bduss=TOSSED; Domain=baidu.com; Path=/", "Bduss=TOSSED; Domain=baidu.com; Path=/submit",
                           "BDUSS\tTOSSED=; Domain=baidu.com; Path=/; Secure", "X=1; Domain=baidu.com;\tPath=/"}) {
    SCOPED_TRACE(line);
    ClearCookies();
    StoreCookie({.domain = "baidu.com", .hostOnly = false, .secure = true, .name = "BDUSS", .value = "ORIG"});
    inet::MarkSessionWatch();
    StoreReplyCookies("https://sib.baidu.com/", "HTTP/1.1 302 Found\r\nSet-Cookie: " + std::string(line) + "\r\n\r\n",
                      nullptr);
    EXPECT_EQ(StoredPairs(), std::vector<std::string>{"baidu.com / BDUSS=ORIG"});
    inet::TakeSessionCookieAttempt();
  }
}

}  // namespace
