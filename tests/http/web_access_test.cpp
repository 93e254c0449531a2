#include "http/web_access.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "http/recording_inet.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/memory_window_services.h"
#include "site/stand_in_site.h"
#include "support/raw_http_server.h"
#include "text/fixed_texts.h"

namespace {

using test_support::RawHttpServer;
using test_support::RecordedRequest;
using test_support::ScriptedReply;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Lets the cases write their text as UTF-8 source literals and pass it through GbkFromUtf8.
Text G(const char* utf8) {
  return GbkFromUtf8(utf8);
}

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Waits until every request worker has ended.
bool WorkersEnd(std::chrono::seconds limit) {
  // Polls every 5 ms and returns false once the limit passes with workers still running, so the
  // caller's expectation reports a stuck worker instead of the test hanging.
  Clock::time_point until = Clock::now() + limit;
  while (RunningRequestWorkers() != 0) {
    if (Clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// --- Through the recording inet layer: what WebAccess hands the worker. ---

TEST(WebAccess, BlankUrlDoesNothing) {
  RecordingInet net;
  // Empty text, ASCII spaces, full-width spaces and a 10-byte URL whose first byte is zero all
  // count as blank. Nothing is sent, the URL is not rewritten and the header out-parameter keeps
  // its old text.
  for (Text url : {Text(""), Text("   "), G("　 　"), Text("\0http://h/", 10)}) {
    Text text = "keep";
    Text before = url;
    EXPECT_EQ(WebAccess(url, {.responseHeaders = &text}), "");
    EXPECT_EQ(url, before);
    EXPECT_EQ(text, "keep");
  }
  EXPECT_TRUE(net.calls.empty());
}

TEST(WebAccess, NormalisesTheUrlAndWritesItBack) {
  struct Case {
    Text url;
    Text normalised;
    Text host;
    Text path;
  };
  const Case cases[] = {
      {"http://h:81/a", "http://h:81/a", "h", "/a"},
      {"https://h/a", "https://h/a", "h", "/a"},
      {"h:81/a", "http://h:81/a", "h", "/a"},
      {" h/a", "http:// h/a", " h", "/a"},
      // The scheme test is case-sensitive: capitals get a second scheme.
      {"HTTP://h/a", "http://HTTP://h/a", "http", "//h/a"},
  };
  for (const Case& c : cases) {
    RecordingInet net;
    Text url = c.url;
    WebAccess(url);
    EXPECT_EQ(url, c.normalised) << c.url;
    EXPECT_EQ(net.host, c.host) << c.url;
    EXPECT_EQ(net.path, c.path) << c.url;
  }
}

TEST(WebAccess, MethodRedirectAndProxyReachTheWorker) {
  struct Case {
    const char* name;
    WebAccessParams params;
    Text method;
    std::uint32_t flags;
    Text proxy;
  };
  // Method 1 gives POST, while 2 and the default give GET. The flags match the worker test's
  // plain, no-redirects and cookies cases.
  const Case cases[] = {
      {"defaults", {}, "GET", 0x80004010, ""},
      {"method 1 is POST", {.method = 1}, "POST", 0x80004010, ""},
      {"method 2 is GET", {.method = 2}, "GET", 0x80004010, ""},
      {"redirects off", {.followRedirects = false}, "GET", 0x80204010, ""},
      {"cookies given", {.cookies = "a=1"}, "GET", 0x80084010, ""},
      {"proxy", {.proxy = "p:8080"}, "GET", 0x80004010, "http=p:8080"},
  };
  for (const Case& c : cases) {
    RecordingInet net;
    Text url = "http://h/";
    WebAccess(url, c.params);
    EXPECT_EQ(net.method, c.method) << c.name;
    EXPECT_EQ(net.flags, c.flags) << c.name;
    EXPECT_EQ(net.proxy, c.proxy) << c.name;
  }
}

TEST(WebAccess, ConversionsAndOutParameters) {
  const Bytes utf8Body = std::string("\xE4\xB8\xAD\xE6\x96\x87\0tail", 11);
  const Bytes big5Body = std::string("\xC1\x63\xC5\xE9\0\xA4\xA4", 7);  // 繁體, zero, 中
  struct Case {
    const char* name;
    Bytes body;
    std::optional<int> conversion;
    Bytes expected;
  };
  // With no conversion, or an unrecognised number such as 7, the body comes back byte for byte,
  // zero byte included. Conversions 1 and 2 give converted text that ends at the first zero byte,
  // so the bytes after it are lost.
  const Case cases[] = {
      {"raw keeps zero bytes", utf8Body, std::nullopt, utf8Body},
      {"unknown conversion is raw", utf8Body, 7, utf8Body},
      {"UTF-8 up to the zero byte", utf8Body, 1, G("中文")},
      {"Big5 simplified up to the zero byte", big5Body, 2, G("繁体")},
  };
  for (const Case& c : cases) {
    RecordingInet net;
    net.responseBody = c.body;
    net.rawHeaders = "HTTP/1.1 200 OK\r\nSet-Cookie: s=1; path=/\r\n\r\n";
    Text url = "http://h/";
    Text headers = "keep";
    Text cookies = "keep";
    EXPECT_EQ(WebAccess(url, {.responseHeaders = &headers, .conversion = c.conversion, .responseCookies = &cookies}),
              c.expected)
        << c.name;
    // On a successful answer both out-parameters are overwritten: the headers with the raw reply
    // headers and the cookies with the collected pairs.
    EXPECT_EQ(headers, *net.rawHeaders) << c.name;
    EXPECT_EQ(cookies, "s=1;") << c.name;
  }
}

TEST(WebAccess, AFailedRequestGivesAnEmptyBody) {
  RecordingInet net;
  // A failed connect still gives the worker's complete, empty answer, so the header out-parameter
  // is overwritten with empty text. A time-out leaves it alone.
  net.failConnect = true;
  Text url = "http://h/";
  Text headers = "keep";
  EXPECT_EQ(WebAccess(url, {.responseHeaders = &headers}), "");
  EXPECT_EQ(headers, "");  // a complete answer with nothing in it
}

// --- Over real HTTP on 127.0.0.1. ---

class WebAccessOverHttp : public ::testing::Test {
 protected:
  // The cookie store is shared across calls, so cookies left by one test would otherwise go out
  // with the next.
  void SetUp() override { ClearCookies(); }
  void TearDown() override {
    ClearCookies();
    // Waiting here keeps a worker abandoned by a time-out from finishing during the next test.
    EXPECT_TRUE(WorkersEnd(std::chrono::seconds(10)));
  }
};

TEST_F(WebAccessOverHttp, HidePostGoesOutExactly) {
  RawHttpServer server(ScriptedReply::Answer(fixed::HideSuccessReply()));
  StoreCookie({.domain = "127.0.0.1", .name = "BDUSS", .value = "session-1"});
  const Text body = "cm=100121&co=ID+CODE";
  Text url = server.Url("/submit/user");
  // Holds the URL as passed, which the default Referer repeats.
  const Text endpoint = url;

  Bytes reply = WebAccess(url, {.method = 1, .postData = body});

  EXPECT_EQ(reply, fixed::HideSuccessReply());
  ASSERT_EQ(server.Requests().size(), 1u);
  RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "POST /submit/user HTTP/1.1");
  const Text accept = fixed::DefaultAcceptLine();
  // Host comes first, then the session's User-Agent and the stored BDUSS cookie, ahead of the
  // worker's header text. The Accept line is compared without its CR LF because the server records
  // lines. Content-Length 20 is the byte count of the body.
  EXPECT_EQ(
      request.headers,
      (Strings{"Host: 127.0.0.1:" + std::to_string(server.Port()), "User-Agent: " + fixed::DefaultAgent(),
               "Cookie: BDUSS=session-1", accept.substr(0, accept.size() - 2), "Referer: " + endpoint,
               "Accept-Language: zh-cn", "Content-Type: application/x-www-form-urlencoded", "Content-Length: 20"}));
  EXPECT_EQ(request.body, body);
  // The raw request ends with the blank line and the 20 body bytes, with nothing after them.
  EXPECT_EQ(request.raw.substr(request.raw.size() - body.size() - 4), "\r\n\r\n" + body);
}

TEST_F(WebAccessOverHttp, CallerCookiesReplaceTheSharedStore) {
  RawHttpServer server(ScriptedReply::Answer("ok"));
  StoreCookie({.domain = "127.0.0.1", .name = "stored", .value = "1"});
  Text url = server.Url("/p?q=1");
  EXPECT_EQ(WebAccess(url, {.cookies = "mine=2"}), "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "GET /p?q=1 HTTP/1.1");
  EXPECT_EQ(request.Header("Cookie"), "mine=2");
  // The cookie line closes the header text; no second Cookie header follows.
  EXPECT_EQ(request.HeaderNames(), (Strings{"Host", "User-Agent", "Accept", "Referer", "Accept-Language", "Cookie"}));
}

TEST_F(WebAccessOverHttp, CallerHeadersGoOutAsGiven) {
  RawHttpServer server(ScriptedReply::Answer("ok"));
  Text url = server.Url("/");
  // RefererNo never reaches the wire; it only stops the default Referer. Probe/1 is both a header
  // line and the session agent, yet is sent once.
  WebAccess(url, {.headers = "Accept-Language: en\r\nUser-Agent: Probe/1\r\nX-Empty:\r\nRefererNo\r\n"});
  ASSERT_EQ(server.Requests().size(), 1u);
  RecordedRequest request = server.Requests()[0];
  // No Accept at all (the language line counts as one), no Referer, the
  // caller's agent once, the empty header kept.
  EXPECT_EQ(request.headers, (Strings{"Host: 127.0.0.1:" + std::to_string(server.Port()), "Accept-Language: en",
                                      "User-Agent: Probe/1", "X-Empty:"}));
}

TEST_F(WebAccessOverHttp, EmptyPostIsFramedButNotTyped) {
  RawHttpServer server(ScriptedReply::Answer("ok"));
  Text url = server.Url("/submit/user");
  EXPECT_EQ(WebAccess(url, {.method = 1, .postData = ""}), "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.requestLine, "POST /submit/user HTTP/1.1");
  // No form type is added for an empty body; libcurl frames it with a zero length.
  EXPECT_EQ(request.HeaderNames(),
            (Strings{"Host", "User-Agent", "Accept", "Referer", "Accept-Language", "Content-Length"}));
  EXPECT_EQ(request.Header("Content-Length"), "0");
  EXPECT_EQ(request.body, "");
}

TEST_F(WebAccessOverHttp, LargePostGoesOutWithoutExpect) {
  RawHttpServer server(ScriptedReply::Answer("ok"));
  // The 2 MiB body with a zero byte inside checks that the body is sent by its length, not as C
  // text, and that its size brings no Expect header.
  Bytes body(2 * 1024 * 1024, 'd');
  body[100] = '\0';
  Text url = server.Url("/submit/user");
  EXPECT_EQ(WebAccess(url, {.method = 1, .postData = body}), "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  RecordedRequest request = server.Requests()[0];
  EXPECT_EQ(request.Header("Expect"), "");
  EXPECT_EQ(request.Header("Content-Length"), std::to_string(body.size()));
  EXPECT_EQ(request.body, body);
}

TEST_F(WebAccessOverHttp, AnswerHeadersAndCookiesComeBack) {
  // Over 2 KB of headers, three cookies, an error status: all of it arrives.
  const Text setCookies = "Set-Cookie: a=1; path=/\r\nX-Pad: " + std::string(2500, 'p') +
                          "\r\nSet-Cookie: b=2\r\nset-cookie: c=3; HttpOnly\r\n";
  RawHttpServer server(ScriptedReply::Answer("not here", setCookies, 404, "Not Found"));
  Text url = server.Url("/missing");
  Text headers = "keep";
  Text cookies = "keep";
  EXPECT_EQ(WebAccess(url, {.responseHeaders = &headers, .responseCookies = &cookies}), "not here");
  EXPECT_EQ(headers.substr(0, 24), "HTTP/1.1 404 Not Found\r\n");
  EXPECT_NE(headers.find(setCookies), Text::npos);
  // More than 2560 bytes shows the whole 2500-byte pad arrived, not a prefix cut at one buffer.
  EXPECT_GT(headers.size(), 2560u);
  // The lower-case set-cookie line is collected too, and "c=3; HttpOnly" gives "c=3;".
  EXPECT_EQ(cookies, "a=1;b=2;c=3;");
  Strings stored;
  for (const Cookie& c : StoredCookies()) stored.push_back(c.domain + " " + c.name + "=" + c.value);
  // Sorted because the store's order is not fixed; every cookie takes the server address as its
  // domain.
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (Strings{"127.0.0.1 a=1", "127.0.0.1 b=2", "127.0.0.1 c=3"}));
}

TEST_F(WebAccessOverHttp, SetCookieFormsAreStoredAsMeantOrNotAtAll) {
  // The caller's own cookies keep libcurl's cookie engine out: the store then
  // holds only what the worker stored from the lines.
  struct Case {
    const char* line;
    const char* collected;
    Strings stored;  // "name=value path"
  };
  // Lines with no "=", an empty name or nothing before ";" are collected as text but not stored.
  // Stored names and values lose surrounding spaces and tabs, a value may hold "=", a line without
  // a path is stored with "/", and Path matches without regard to case. Trace: "  a = b ;path=/x"
  // collects the raw "  a = b ;" but stores a=b with the path /x.
  const Case cases[] = {
      {"novalue", "novalue;", {}},
      {"novalue; path=/", "novalue;", {}},
      {"=value", "=value;", {}},
      {"=value; path=/x", "=value;", {}},
      {"; path=/", ";", {}},
      {"a=", "a=;", {"a= /"}},
      {"  a = b ;path=/x", "  a = b ;", {"a=b /x"}},
      {"a=b=c; Path=/", "a=b=c;", {"a=b=c /"}},
      {"\ta\t=1", "\ta\t=1;", {"a=1 /"}},
  };
  RawHttpServer server;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Cleared per case, so each stored list holds only that case's line.
    ClearCookies();
    server.SetReply(ScriptedReply::Answer("ok", "Set-Cookie: " + std::string(c.line) + "\r\n"));
    Text url = server.Url("/p");
    Text cookies;
    EXPECT_EQ(WebAccess(url, {.cookies = "mine=1", .responseCookies = &cookies}), "ok");
    EXPECT_EQ(cookies, c.collected);
    Strings stored;
    for (const Cookie& cookie : StoredCookies()) stored.push_back(cookie.name + "=" + cookie.value + " " + cookie.path);
    EXPECT_EQ(stored, c.stored);
  }
}

TEST_F(WebAccessOverHttp, RedirectsFollowedUnlessTurnedOff) {
  RawHttpServer target(ScriptedReply::Answer("arrived"));
  RawHttpServer origin(ScriptedReply::Answer("moved", "Location: " + target.Url("/there") + "\r\n", 302, "Found"));
  Text url = origin.Url("/here");
  EXPECT_EQ(WebAccess(url), "arrived");
  // The second call reuses url, stops at the 302 and returns its body, so the target sees exactly
  // one request over both calls.
  EXPECT_EQ(WebAccess(url, {.followRedirects = false}), "moved");
  EXPECT_EQ(target.Requests().size(), 1u);
}

TEST_F(WebAccessOverHttp, RedirectedHideFollowsAsABrowserDoes) {
  // The server reads a declared body even on a GET: a follow-up that kept the
  // POST's Content-Length would wait here until the time-out. A 307 or 308,
  // which would send the POST's body again, is not followed: the redirect is
  // the answer, and a hide goes out once.
  const Text body = "cm=100121&co=ID+CODE";
  struct Case {
    int status;
    const char* reason;
    bool repeatsThePost;
  };
  for (Case c : {Case{301, "Moved Permanently", false}, Case{302, "Found", false}, Case{303, "See Other", false},
                 Case{307, "Temporary Redirect", true}, Case{308, "Permanent Redirect", true}}) {
    SCOPED_TRACE(c.status);
    ClearCookies();
    // Each status gets a fresh store and server, so the request counts and cookies belong to that
    // case alone.
    StoreCookie({.domain = "127.0.0.1", .name = "BDUSS", .value = "session-1"});
    RawHttpServer server;
    server.SetReplyFor("/submit/user", ScriptedReply::Answer("expired",
                                                             "Location: /passport?u=back\r\n"
                                                             "Set-Cookie: moved=1; path=/\r\n",
                                                             c.status, c.reason));
    server.SetReplyFor("/passport", ScriptedReply::Answer("login page"));
    Text url = server.Url("/submit/user");
    const Text endpoint = url;

    const auto start = Clock::now();
    Bytes reply = WebAccess(url, {.method = 1, .postData = body, .超时返回 = 10});
    // Each call must end within 3 seconds.
    EXPECT_LT(SecondsSince(start), 3.0);

    EXPECT_EQ(reply, c.repeatsThePost ? "expired" : "login page");
    // For 301, 302 and 303 the server sees the POST and then a GET to the Location; for 307 and
    // 308 it sees only the POST, whose "expired" body is the reply.
    ASSERT_EQ(server.Requests().size(), c.repeatsThePost ? 1u : 2u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    const std::string agent = "User-Agent: " + fixed::DefaultAgent() + "\r\n";
    const std::string common = fixed::DefaultAcceptLine() + "Referer: " + endpoint + "\r\nAccept-Language: zh-cn\r\n";
    const std::string bodyLines = "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 20\r\n";
    // The first request is checked byte for byte: the stored cookie, the default lines with the
    // Referer set to the endpoint, the form type, Content-Length 20, then the body.
    EXPECT_EQ(server.Requests()[0].raw, "POST /submit/user HTTP/1.1\r\n" + host + agent +
                                            "Cookie: BDUSS=session-1\r\n" + common + bodyLines + "\r\n" + body);
    if (c.repeatsThePost) continue;
    // The redirect's cookie went into the shared store and out with the follow-up
    // (the store orders two cookies of the same path as it likes).
    std::string second = server.Requests()[1].raw;
    const std::string cookies = "Cookie: BDUSS=session-1; moved=1\r\n";
    // The reversed cookie order is rewritten into the expected one before comparing, so either
    // order passes.
    if (std::size_t at = second.find("Cookie: moved=1; BDUSS=session-1\r\n"); at != std::string::npos) {
      second.replace(at, cookies.size(), cookies);
    }
    // The follow-up is a bare GET: it has no body lines, its Referer still names the POST
    // endpoint, and the Location's query is kept.
    EXPECT_EQ(second, "GET /passport?u=back HTTP/1.1\r\n" + host + agent + cookies + common + "\r\n");
  }
}

TEST_F(WebAccessOverHttp, RedirectToAnotherSiteLeavesTheCallerCookieBehind) {
  RawHttpServer target(ScriptedReply::Answer("arrived"));
  RawHttpServer origin(ScriptedReply::Answer("", "Location: " + target.Url("/there") + "\r\n", 303, "See Other"));
  Text url = origin.Url("/here");
  EXPECT_EQ(WebAccess(url, {.method = 1, .postData = "x=1", .cookies = "mine=2", .超时返回 = 10}), "arrived");
  ASSERT_EQ(target.Requests().size(), 1u);
  EXPECT_EQ(origin.Requests()[0].Header("Cookie"), "mine=2");
  EXPECT_EQ(target.Requests()[0].requestLine, "GET /there HTTP/1.1");
  // The origin answers the POST carrying mine=2 with a 303. The follow-up to the other port is a
  // GET with no Cookie header at all, only the default lines.
  EXPECT_EQ(target.Requests()[0].HeaderNames(),
            (Strings{"Host", "User-Agent", "Accept", "Referer", "Accept-Language"}));
}

TEST_F(WebAccessOverHttp, BrokenAndOversizedRepliesEndCleanly) {
  {
    // Reset after part of the body: at most what arrived, never more.
    const std::string body(100000, 'b');
    RawHttpServer server(ScriptedReply::ResetMidBody(body, 30000));
    Text url = server.Url("/");
    Bytes reply = WebAccess(url, {.超时返回 = 10});
    EXPECT_LE(reply.size(), 30000u);
    // Whatever length arrives must match the start of the body, so nothing is added or repeated.
    EXPECT_EQ(reply, body.substr(0, reply.size()));
  }
  {
    // More body than any page: refused whole, quickly, without holding it.
    RawHttpServer server(ScriptedReply::Huge(inet::kMaxBodyBytes + 1));
    Text url = server.Url("/");
    Text headers;
    // A 60-second limit leaves room for the transfer, so an empty reply here comes from refusing
    // the size; a time-out would return the time-out message instead.
    EXPECT_EQ(WebAccess(url, {.超时返回 = 60, .responseHeaders = &headers}), "");
  }
  {
    // Nothing listens on the port.
    int port = 0;
    {
      RawHttpServer gone;
      // The server is destroyed when this block ends, so its port has no listener when the request
      // is made.
      port = gone.Port();
    }
    Text url = "http://127.0.0.1:" + std::to_string(port) + "/";
    EXPECT_EQ(WebAccess(url, {.超时返回 = 10}), "");
  }
}

TEST_F(WebAccessOverHttp, StalledServerTimesOutOnTime) {
  RawHttpServer server(ScriptedReply::Stall());
  struct Case {
    double seconds;
    double atLeast;
    double atMost;
  };
  // A 1-second limit must end within 0.1 s of it, and a zero limit returns at once rather than
  // meaning no limit.
  const Case cases[] = {{1.0, 0.9, 1.1}, {0.0, 0.0, 0.05}};
  for (const Case& c : cases) {
    Text url = server.Url("/");
    Text headers = "keep";
    Text cookies = "keep";
    Clock::time_point start = Clock::now();
    Bytes reply = WebAccess(url, {.超时返回 = c.seconds, .responseHeaders = &headers, .responseCookies = &cookies});
    double took = SecondsSince(start);
    EXPECT_EQ(reply, fixed::TimeoutMessage());
    EXPECT_GE(took, c.atLeast) << c.seconds;
    EXPECT_LE(took, c.atMost) << c.seconds;
    // A timed-out call leaves both out-parameters untouched.
    EXPECT_EQ(headers, "keep");
    EXPECT_EQ(cookies, "keep");
  }
  // The abandoned workers were cancelled: they end and close their connections.
  EXPECT_TRUE(WorkersEnd(std::chrono::seconds(5)));
  Clock::time_point until = Clock::now() + std::chrono::seconds(5);
  // Connections close some time after the workers end, so the count is polled for up to 5 seconds.
  while (server.OpenConnections() > 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(server.OpenConnections(), 0);
}

// A reply that keeps trickling in never stalls; the call still ends at its
// time-out, measured from the start, not from the last byte.
TEST_F(WebAccessOverHttp, ADrippingReplyEndsAtTheTimeOut) {
  site::StandInSite site;
  ASSERT_TRUE(site.Start(0));
  site::Fault drip;
  drip.kind = site::FaultKind::Drip;
  drip.milliseconds = 50;
  // Four bytes every 50 ms keep data arriving throughout the second, so no read waits long enough
  // to count as a stall.
  drip.bodyBytes = 4;
  site.SetFault("/publisher/home", drip);
  Text url = "http://127.0.0.1:" + DecimalText(site.Port()) + "/publisher/home";
  TransferOutcome outcome;
  const Clock::time_point start = Clock::now();
  const Bytes reply = WebAccess(url, {.超时返回 = 1.0, .outcome = &outcome});
  const double took = SecondsSince(start);
  EXPECT_EQ(reply, fixed::TimeoutMessage());
  // The outcome out-parameter records the end as a time-out.
  EXPECT_EQ(outcome.kind, TransferOutcome::Kind::TimedOut);
  EXPECT_GE(took, 0.9);
  EXPECT_LE(took, 1.5);
  site.Stop();
}

TEST_F(WebAccessOverHttp, ALateAnswerReachesNoOne) {
  ScriptedReply late = ScriptedReply::Answer("late", "Set-Cookie: late=1\r\n");
  // The reply is held 300 ms against a 0.1 s limit, and the 500 ms sleep lets it reach the
  // abandoned worker. Neither its headers nor its late=1 cookie may reach the caller or the store.
  late.delay = std::chrono::milliseconds(300);
  RawHttpServer server(late);
  Text url = server.Url("/");
  Text headers = "keep";
  EXPECT_EQ(WebAccess(url, {.超时返回 = 0.1, .responseHeaders = &headers}), fixed::TimeoutMessage());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(headers, "keep");
  EXPECT_TRUE(StoredCookies().empty());
  // The next call gets its own answer.
  server.SetReply(ScriptedReply::Answer("fresh"));
  // The same url and headers variables are reused, and this call returns only its own body.
  EXPECT_EQ(WebAccess(url, {.超时返回 = 10, .responseHeaders = &headers}), "fresh");
}

long ResidentKilobytes() {
  // Reads the VmRSS line, which the kernel gives in kB. substr(6) drops the "VmRSS:" label and
  // stol skips the spaces before the number. Returns 0 when the file or line is missing.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

TEST_F(WebAccessOverHttp, ManyTimeOutsInARowLeaveNothingBehind) {
  RawHttpServer server(ScriptedReply::Stall());
  auto run = [&](int times) {
    for (int i = 0; i < times; ++i) {
      Text url = server.Url("/");
      ASSERT_EQ(WebAccess(url, {.超时返回 = 0.01}), fixed::TimeoutMessage());
    }
  };
  run(20);  // warm up: the allocator and libcurl reach their working size
  ASSERT_TRUE(WorkersEnd(std::chrono::seconds(10)));
  // The baseline is taken after the warm-up and after every worker has ended, so only growth over
  // the 200 later time-outs is measured.
  long before = ResidentKilobytes();
  run(200);
  EXPECT_TRUE(WorkersEnd(std::chrono::seconds(10)));
  Clock::time_point until = Clock::now() + std::chrono::seconds(10);
  while (server.OpenConnections() > 0 && Clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Every stalled connection must have been closed by its cancelled worker, so the 200 time-outs
  // leave no socket open on the server.
  EXPECT_EQ(server.OpenConnections(), 0);
  // Parked worker threads end on their own soon after.
  until = Clock::now() + std::chrono::seconds(10);
  while (RequestWorkerThreads() > 0 && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(RequestWorkerThreads(), 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // Sanitizers keep freed memory in quarantine; their own reports cover leaks.
  EXPECT_LT(ResidentKilobytes() - before, 4096) << "kB grown over 200 time-outs";
#else
  (void)before;
#endif
}

// Counts the message pumps of a window thread; the test's own thread is it.
class CountingWindow : public MemoryWindowServices {
 public:
  // Counts each call WebAccess makes to handle pending messages.
  void ProcessPendingMessages() override { ++pumps; }
  // Answering true makes the test's own thread the window thread, so WebAccess pumps while it
  // waits.
  bool IsWindowThread() override { return true; }
  std::atomic<int> pumps{0};
};

TEST_F(WebAccessOverHttp, WindowMessagesAreHandledWhileWaiting) {
  ScriptedReply slow = ScriptedReply::Answer("done");
  slow.delay = std::chrono::milliseconds(300);
  RawHttpServer server(slow);
  CountingWindow window;
  InstallWindowServices(&window);
  Text url = server.Url("/");
  Bytes reply = WebAccess(url, {.超时返回 = 10});
  // Removed right after the call, before the window object goes out of scope.
  InstallWindowServices(nullptr);
  EXPECT_EQ(reply, "done");
  // The reply is held 300 ms, so at least 10 pumps means the wait pumped about once every 30 ms or
  // more often.
  EXPECT_GE(window.pumps.load(), 10);
}

}  // namespace

namespace {

// A hide answered 307 or 308 would go out again with its body wherever the
// redirect points: the redirect is the answer, and the POST is sent once.
TEST_F(WebAccessOverHttp, AHidePostIsNeverSentAgainByARedirect) {
  for (const int status : {307, 308}) {
    SCOPED_TRACE(status);
    RawHttpServer server(ScriptedReply::Answer("moved", "Location: /submit/user\r\n", status, "Moved"));
    Text url = server.Url("/submit/user");
    WebAccess(url, {.method = kMethodPost, .postData = Text("cm=100121&co=ID+CODE")});
    // Each status has its own server, so a count of one means the POST went out once.
    EXPECT_EQ(server.Requests().size(), 1u);
  }
}

// A redirect whose next hop fails before a byte of reply: the Set-Cookie lines
// of the hop before are not stored again as the failed host's own, so they
// cannot reach the site's domain.
TEST_F(WebAccessOverHttp, AFailedHopDoesNotPassOnTheCookiesOfTheHopBefore) {
  StoreCookie({.domain = "baidu.com", .hostOnly = false, .secure = true, .name = "BDUSS", .value = "session-1"});
  // The stored BDUSS is secure and for the wider domain. The 302 sets a different BDUSS for that
  // domain and points to an https address on port 1.
  RawHttpServer server(ScriptedReply::Answer(
      "moved", "Set-Cookie: BDUSS=attacker; Domain=baidu.com; Path=/\r\nLocation: https://zhidao.baidu.com:1/x\r\n",
      302, "Found"));
  Text url = server.Url("/submit/user");
  WebAccess(url, {.method = kMethodPost, .postData = Text("cm=100121&co=ID+CODE")});
  // Whatever else is stored, any BDUSS entry must still hold the value stored before the call.
  for (const Cookie& c : StoredCookies()) {
    if (c.name == "BDUSS") {
      EXPECT_EQ(c.value, "session-1") << c.domain;
    }
  }
}

}  // namespace
