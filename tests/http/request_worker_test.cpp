/*
 * Tests the request worker, which reads a packed request record from a HandOverBuffer, drives the
 * inet layer and writes its answer back into the same record. The tests also cover the URL and
 * text helpers the worker uses. RecordingInet is created fresh in each test, and while it exists
 * it captures the session flags, port, proxy, header text, body and call order, and serves
 * scripted reply headers and body. Record builds a seven-entry record in the order the worker
 * reads it, and RunWorker does the write, run, rewind and read round trip. In the answer, slots 0,
 * 1 and 5 hold the body, the collected cookies and the raw headers, while the other slots keep
 * what was sent.
 */
#include "http/request_worker.h"

#include <gtest/gtest.h>

#include "http/recording_inet.h"
#include "http/request_address.h"
#include "text/fixed_texts.h"
#include "text/text_between.h"

namespace {

using Strings = std::vector<std::string>;

// Serves as both the request URL and, in the default header text, the Referer value; its path /p
// is what the header tests expect to reach the transport.
const Text kUrl = "http://example.com/p";

// The request record as WebAccess packs it.
RequestExchange Record(const Text& url, const Text& method = "GET", const Text& headers = "",
                       const Bytes& postData = "", const Text& cookies = "", bool follow = true,
                       const Text& proxy = "") {
  // Slot order differs from the parameter order: proxy goes third, right after method, so
  // answer[2] in the ordering test holds the proxy and answer[3] the request headers. The follow
  // flag becomes text through BoolText.
  return {url, method, proxy, headers, postData, cookies, BoolText(follow)};
}

// Runs the worker over the record; the answer it wrote back.
RequestExchange RunWorker(const RequestExchange& record) {
  HandOverBuffer buffer;
  EXPECT_TRUE(buffer.Write(record));
  EXPECT_TRUE(RequestWorker(buffer));
  // The worker writes its answer into the buffer it read the record from, so reading starts again
  // from the beginning.
  buffer.Rewind();
  std::optional<RequestExchange> answer = buffer.Read();
  EXPECT_TRUE(answer);
  // An unreadable answer fails the expectation above and yields an empty record, which has no
  // slots to index.
  return answer.value_or(RequestExchange{});
}

TEST(UrlParts, HostPathAndPort) {
  struct Case {
    Text url;
    Text host;
    Text path;
    int port;
  };
  const Case cases[] = {
      {"http://WWW.Example.COM:81/a?b=1", "www.example.com", "/a?b=1", 81},
      {"http://example.com", "example.com", "/", 80},
      {"http://example.com:81", "example.com", "/", 81},
      {"http://h/a/b#frag", "h", "/a/b#frag", 80},
      {"example.com:8080/p", "example.com", "/p", 8080},
      // One URL parser for every use: a port that is no number leaves no
      // host (nothing is sent); user-info is not the host; an IPv6 host is
      // whole, brackets and all.
      {"http://h:81x/", "", "/", 0},
      {"http://h:abc/", "", "/", 0},
      {"http://h:/", "h", "/", 80},
      {"https://Secure.example.com/x", "secure.example.com", "/x", 443},
      {"https://wappass.baidu.com:x@evil.example/", "evil.example", "/", 443},
      {"http://[2001:DB8::1]:8080/p?q", "[2001:db8::1]", "/p?q", 8080},
      {"http://h/a b?c=\xb0\xa1", "h", "/a b?c=\xb0\xa1", 80},
      {"http://h/?next=http://other/", "h", "/?next=http://other/", 80},
      {"http://h?x=/y", "h", "/?x=/y", 80},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HostOfUrl(c.url), c.host) << c.url;
    EXPECT_EQ(PathOfUrl(c.url), c.path) << c.url;
    EXPECT_EQ(PortOfUrl(c.url), c.port) << c.url;
  }
}

TEST(UrlParts, TextBetweenAndBefore) {
  // The start marker matches regardless of case ("user-agent:" finds "User-Agent:"), and only the
  // first pair counts. A missing start or end marker gives empty text, never the rest of the line.
  EXPECT_EQ(TextBetween("User-Agent: x\r\nA: b\r\n", "user-agent:", "\r\n"), " x");
  EXPECT_EQ(TextBetween("a[b]c[d]", "[", "]"), "b");
  EXPECT_EQ(TextBetween("a[b", "[", "]"), "");
  EXPECT_EQ(TextBetween("a]b", "[", "]"), "");
  // TextBefore returns empty text when the marker is absent, not the whole text. By default "x"
  // does not match "X", so "aXbxc" yields "aXb"; with the extra arguments 1 and true the capital X
  // also stops it, giving "a".
  EXPECT_EQ(TextBefore("a=1; path=/", ";"), "a=1");
  EXPECT_EQ(TextBefore("a=1", ";"), "");
  EXPECT_EQ(TextBefore("aXbxc", "x"), "aXb");
  EXPECT_EQ(TextBefore("aXbxc", "x", 1, true), "a");
}

TEST(RequestWorker, FlagsPortAndSession) {
  struct Case {
    const char* name;
    Text url;
    Text cookies;
    bool follow;
    Text proxy;
    std::uint32_t flags;
    int port;
  };
  // Caller cookies and turned-off redirects each add one bit to the plain flags, and the combined
  // case sets both. https replaces the whole set with its own value and port 443. In the
  // https-in-query case the scheme is http and the port 81, yet the request still goes out as
  // https on 443, so the https check reads the whole URL text without regard to case. A cookie
  // text of only spaces counts as none here.
  const Case cases[] = {
      {"plain", kUrl, "", true, "", 0x80004010, 80},
      {"caller cookies", kUrl, "a=1", true, "", 0x80084010, 80},
      {"blank cookies are no cookies", kUrl, "  ", true, "", 0x80004010, 80},
      {"no redirects", kUrl, "", false, "", 0x80204010, 80},
      {"cookies and no redirects", "http://h:81/", "a=1", false, "", 0x80284010, 81},
      {"https ignores cookies and redirects", "https://h/", "a=1", false, "", 0x00800000, 443},
      {"https inside the query", "http://h:81/?u=HTTPS://x", "", true, "", 0x00800000, 443},
      {"through a proxy", kUrl, "", true, "proxy.local:3128", 0x80004010, 80},
  };
  // A fresh RecordingInet per case keeps one run's flags and port from carrying into the next.
  for (const Case& c : cases) {
    RecordingInet net;
    RunWorker(Record(c.url, "GET", "", "", c.cookies, c.follow, c.proxy));
    EXPECT_EQ(net.flags, c.flags) << c.name;
    EXPECT_EQ(net.port, c.port) << c.name;
    EXPECT_EQ(net.version, "HTTP/1.1") << c.name;
    // The proxy changes only the access type and the proxy text, not the flags; the worker
    // prefixes the caller's host:port with "http=".
    if (c.proxy.empty()) {
      EXPECT_EQ(net.accessType, inet::kOpenTypeDirect) << c.name;
      EXPECT_EQ(net.proxy, "") << c.name;
    } else {
      EXPECT_EQ(net.accessType, inet::kOpenTypeProxy) << c.name;
      EXPECT_EQ(net.proxy, "http=" + c.proxy) << c.name;
    }
  }
}

TEST(RequestWorker, CompletesTheHeaderText) {
  // The expected texts are built from the same fixed texts the worker adds, so these cases check
  // order and presence rather than wording.
  const Text accept = fixed::DefaultAcceptLine();
  const Text referer = "Referer: " + kUrl + "\r\n";
  const Text language = fixed::DefaultLanguageLine();
  const Text form = fixed::FormContentTypeLine();
  const Text agent = fixed::DefaultAgent();
  struct Case {
    const char* name;
    Text method;
    Text headers;
    Bytes postData;
    Text cookies;
    Text expectedHeaders;
    Bytes expectedBody;
    Text expectedAgent;
  };
  // Caller headers come first in every case. After them come any missing Accept, Referer (pointing
  // at the URL itself) and Accept-Language lines, then, for a POST with data, the form type and a
  // Content-Length; the Cookie line comes last, with an extra CR LF ending the text. An
  // Accept-Language line suppresses both the Accept and the Accept-Language defaults. RefererNo
  // stops the default Referer. Content-Length 7 is the byte count of "a=1&b=2".
  const Case cases[] = {
      {"defaults", "GET", "", "", "", accept + referer + language, "", agent},
      {"an Accept-Language line counts as Accept", "GET", "Accept-Language: en\r\n", "", "",
       "Accept-Language: en\r\n" + referer, "", agent},
      {"caller's Referer kept", "GET", "Referer: http://x/\r\n", "", "", "Referer: http://x/\r\n" + accept + language,
       "", agent},
      {"RefererNo removed, its line end kept", "GET", "X-A: 1\r\nRefererNo\r\n", "", "",
       "X-A: 1\r\n\r\n" + accept + language, "", agent},
      {"User-Agent value names the session", "GET", "User-Agent:  My Agent \r\n", "", "",
       "User-Agent:  My Agent \r\n" + accept + referer + language, "", "My Agent"},
      {"User-Agent without CR LF: empty agent, line still sent", "GET", "User-Agent: Mine", "", "",
       "User-Agent: Mine" + accept + referer + language, "", ""},
      {"POST with data", "POST", "", "a=1&b=2", "", accept + referer + language + form + "Content-Length: 7\r\n",
       "a=1&b=2", agent},
      {"POST with empty data", "POST", "", "", "", accept + referer + language, "", agent},
      {"POST with the caller's Content-Length", "POST", "Content-Length: 99\r\n", "abc", "",
       "Content-Length: 99\r\n" + accept + referer + language + form, "abc", agent},
      {"POST with the caller's Content-Type", "POST", "Content-Type: text/plain\r\n", "abc", "",
       "Content-Type: text/plain\r\n" + accept + referer + language + "Content-Length: 3\r\n", "abc", agent},
      {"one cookie pair ends the text", "GET", "", "", "a=1", accept + referer + language + "Cookie: a=1\r\n\r\n", "",
       agent},
      {"blank cookie text still makes a line", "GET", "", "", " ", accept + referer + language + "Cookie:  \r\n\r\n",
       "", agent},
      {"POST data after cookies", "POST", "", "x", "s=2",
       accept + referer + language + form + "Content-Length: 1\r\nCookie: s=2\r\n\r\n", "x", agent},
      {"GET sends no body", "GET", "", "ignored", "", accept + referer + language, "", agent},
  };
  // The session agent is the caller's User-Agent value trimmed of spaces, and only when that line
  // ends in CR LF; without one the agent is empty rather than the default, yet the line still goes
  // out. A blank cookie text, which counts as none for the flags, still makes a Cookie line, and a
  // GET drops its post data.
  for (const Case& c : cases) {
    RecordingInet net;
    RunWorker(Record(kUrl, c.method, c.headers, c.postData, c.cookies));
    EXPECT_EQ(net.headers, c.expectedHeaders) << c.name;
    EXPECT_EQ(net.body, c.expectedBody) << c.name;
    EXPECT_EQ(net.agent, c.expectedAgent) << c.name;
    EXPECT_EQ(net.method, c.method) << c.name;
    EXPECT_EQ(net.path, "/p") << c.name;
  }
}

TEST(RequestWorker, CallsInOrderAndAnswerInTheRecord) {
  RecordingInet net;
  // 5000 bytes plus a zero byte and "z" make 5002 bytes, more than two 2048-byte reads, so the
  // body needs several reads and slot 0 shows the zero byte survives.
  net.responseBody = std::string(5000, 'b') + std::string("\0z", 2);
  net.rawHeaders =
      "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nset-cookie: b=2\r\nX: y\r\n"
      "X-Requests: BDUSS=INJECTED; Domain=baidu.com; note=Set-Cookie: \r\n\r\n";
  // The record carries the proxy "px:1", the header text "H: 1\r\n" and the post data "data", so
  // the answer can show those three slots coming back unchanged.
  RequestExchange answer = RunWorker(Record("http://Example.com:81/p", "POST", "H: 1\r\n", "data", "", true, "px:1"));

  // The worker stores nothing itself: the transport has taken the reply's
  // real Set-Cookie lines into the store.
  EXPECT_EQ(net.calls, (Strings{"OpenSession", "Connect", "OpenRequest", "SendRequest", "ReadBody", "QueryRawHeaders",
                                "Close 3", "Close 2", "Close 1"}));
  // Handles close in reverse order of opening. The failure test shows that Close 1 follows the
  // session and Close 2 the connection, so Close 3 is the request. The host reaches Connect
  // lower-cased.
  EXPECT_EQ(net.host, "example.com");
  for (std::size_t size : net.readSizes) EXPECT_EQ(size, 2048u);

  // Cookie trace: "a=1; path=/" gives "a=1;", and "set-cookie: b=2" has no ";" and gives ";"
  // alone. The X-Requests line loses its 12-byte "X-Requests: " label and keeps "BDUSS=INJECTED"
  // before its first ";", while "X: y" adds nothing.
  ASSERT_EQ(answer.size(), kExchangeSlots);
  EXPECT_EQ(answer[0], net.responseBody);  // every byte, zero bytes included
  // Each line's pair before its first ";", then ";": a line without ";" adds
  // ";" alone, and any line that holds "Set-Cookie: " loses its first 12 bytes.
  EXPECT_EQ(answer[1], "a=1;;BDUSS=INJECTED;");
  // Slot 5, which held the cookies in the request, now carries the raw reply headers byte for
  // byte.
  EXPECT_EQ(answer[5], *net.rawHeaders);
  EXPECT_EQ(answer[2], "px:1");
  EXPECT_EQ(answer[3], "H: 1\r\n");
  EXPECT_EQ(answer[4], "data");
}

TEST(RequestWorker, LongRawHeadersAreKeptWithTheirCookies) {
  RecordingInet net;
  // The X-Pad value alone pushes the headers past 3000 bytes, beyond one 2048-byte read, and the
  // Set-Cookie line after it must still be found.
  Text headers = "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(3000, 'p') + "\r\nSet-Cookie: late=9; path=/\r\n\r\n";
  net.rawHeaders = headers;
  RequestExchange answer = RunWorker(Record(kUrl));
  EXPECT_EQ(answer[5], headers);
  EXPECT_EQ(answer[1], "late=9;");
}

TEST(RequestWorker, FailuresLeaveEmptySlots) {
  struct Case {
    const char* name;
    bool failSession, failConnect, failRequest;
    Strings calls;
  };
  // Every failure empties slots 0, 1 and 5, while the proxy, header, post data and redirect slots
  // keep what was sent. A failed session closes nothing because nothing was opened. Each later
  // failure closes only the handles opened before it, newest first.
  const Case cases[] = {
      {"session", true, false, false, {"OpenSession"}},
      {"connection", false, true, false, {"OpenSession", "Connect", "Close 1"}},
      {"request", false, false, true, {"OpenSession", "Connect", "OpenRequest", "Close 2", "Close 1"}},
  };
  for (const Case& c : cases) {
    RecordingInet net;
    net.failSession = c.failSession;
    net.failConnect = c.failConnect;
    net.failRequest = c.failRequest;
    RequestExchange answer = RunWorker(Record(kUrl, "POST", "H: 1\r\n", "d", "c=1"));
    EXPECT_EQ(net.calls, c.calls) << c.name;
    EXPECT_EQ(answer, (RequestExchange{"", "", "", "H: 1\r\n", "d", "", BoolText(true)})) << c.name;
  }
}

TEST(RequestWorker, NoResponseHeadersGiveBlanksAndNoCookies) {
  RecordingInet net;
  // With no reply headers at all, slot 5 is filled with 2048 spaces rather than left empty, and no
  // cookies are collected.
  net.rawHeaders = std::nullopt;
  RequestExchange answer = RunWorker(Record(kUrl));
  EXPECT_EQ(answer[5], std::string(2048, ' '));
  EXPECT_EQ(answer[1], "");
}

TEST(RequestWorker, ABodyOverTheLimitIsRefusedWhole) {
  RecordingInet net;
  // Reading stops at the first 2048-byte read that passes kMaxBodyBytes, one read beyond the whole
  // reads that fit. The body slot is then emptied, not cut, while the headers still come back.
  net.endlessBody = true;
  RequestExchange answer = RunWorker(Record(kUrl));
  EXPECT_EQ(answer[0], "");
  EXPECT_EQ(answer[5], *net.rawHeaders);
  EXPECT_EQ(net.readSizes.size(), inet::kMaxBodyBytes / 2048 + 1);
}

TEST(RequestWorker, RecordsOfOtherLengthsArePaddedOrCut) {
  {
    RecordingInet net;
    // Three slots: the missing redirect slot reads as "do not follow".
    RequestExchange answer = RunWorker({kUrl, "GET", ""});
    // The three-entry record still comes back with every slot.
    EXPECT_EQ(answer.size(), kExchangeSlots);
    // These are the same flags as the "no redirects" case of the flags test.
    EXPECT_EQ(net.flags, 0x80204010u);
  }
  {
    RecordingInet net;
    RequestExchange record = Record(kUrl);
    record.push_back("eighth");
    record.push_back("ninth");
    // Entries past the last slot are dropped, and the redirect slot keeps its place at index 6.
    RequestExchange answer = RunWorker(record);
    EXPECT_EQ(answer.size(), kExchangeSlots);
    EXPECT_EQ(answer[6], BoolText(true));
  }
}

TEST(RequestWorker, AnUnreadableBufferIsLeftAlone) {
  RecordingInet net;
  HandOverBuffer buffer;
  buffer.Stream() = "\x05garbage";
  // A stream that does not read as a record makes RequestWorker return false without rewriting the
  // buffer or reaching the inet layer.
  EXPECT_FALSE(RequestWorker(buffer));
  EXPECT_EQ(buffer.Stream(), "\x05garbage");
  EXPECT_TRUE(net.calls.empty());
}

}  // namespace
