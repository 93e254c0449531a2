/*
 * Exercises StandInSite, a local HTTP server that plays the answer site: paged answer lists in
 * GBK, the hide endpoint, the login form with its session cookie, and the publisher pages. The
 * fixture starts a fresh server for each test and empties the shared cookie store both before
 * starting and after stopping, so a session set in one test never reaches the next. Pages are read
 * back through the same delimiters the program uses (FieldsOf). Requests go through curl helpers,
 * SimpleHttpGet with the shared cookie store, or raw sockets for malformed input. Separate tests
 * cover ParseRequestHead on its own, concurrent hiders and readers, and server start, stop and
 * restart.
 */
#include "site/stand_in_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "net/cookie_store.h"
#include "net/curl_handles.h"
#include "net/inet.h"
#include "net/simple_get.h"
#include "platform/site_config.h"
#include "site_test_support.h"
#include "text/fixed_texts.h"

namespace {

using site::Answer;
using site::StandInSite;
using site_test::Base;
using site_test::Between;
using site_test::Occurrences;

// Each TEST_F gets its own started server; tests that log in through site_test::LogIn rely on the
// shared cookie store, which SetUp and TearDown empty around the server's life.
class StandInSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cleared before Start so no session cookie left by an earlier run of the process is sent to
    // this server.
    ClearCookies();
    ASSERT_TRUE(server.Start());
  }
  void TearDown() override {
    server.Stop();
    ClearCookies();
  }

  // A Cookie header value carrying the account's current session, for helpers that take the cookie
  // explicitly rather than from the shared store.
  std::string SessionCookie(const std::string& account) {
    return server.SessionCookieName() + "=" + server.Session(account);
  }
  std::string HideUrl() { return Base(server) + fixed::HidePath(); }
  // The exact bytes the hide endpoint expects: prefix, id, a literal "+", then the check code,
  // with no form encoding (the byte-for-byte test relies on this).
  static std::string HideBody(const Answer& answer) {
    return fixed::HideBodyPrefix() + answer.id + "+" + answer.checkCode;
  }

  StandInSite server;
};

// The three fields of every answer on a page, read the way the program reads them.
struct PageFields {
  // Three parallel lists; entry i of each belongs to the same answer only when the page is well
  // formed, which the concurrency test checks by comparing their sizes.
  std::vector<std::string> ids, checkCodes, titles;
};

// Between returns every span between a left and right delimiter in page order, so each list comes
// back in the order the answers appear.
PageFields FieldsOf(const std::string& page) {
  return {Between(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight()),
          Between(page, fixed::CheckCodeLeft(), fixed::CheckCodeRight()),
          Between(page, fixed::TitleLeft(), fixed::TitleRight())};
}

// Pages hold up to 25 answers starting at the pn offset; a page past the last answer holds none
// and carries the end marker instead.
TEST_F(StandInSiteTest, PagesHoldTwentyFiveAnswersEachThenTheEndMarker) {
  struct Case {
    int answers;
    int pageOffset;
    int first;  // index of the first answer on the page
    int shown;
  };
  // E.g. {30, 25, 25, 5}: 30 answers, offset 25 shows answers 25..29, five in all; {60, 35, 35,
  // 25} shows that offsets need not be multiples of 25.
  const Case cases[] = {
      {30, 0, 0, 25}, {30, 25, 25, 5}, {30, 50, 0, 0}, {25, 0, 0, 25}, {25, 25, 0, 0}, {0, 0, 0, 0}, {60, 35, 35, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("answers " + std::to_string(c.answers) + ", pn " + std::to_string(c.pageOffset));
    server.AddAccount(StandInSite::GenerateAccount("alice", "pw", c.answers));
    // Dropped so LogIn stores a fresh session for the account just added instead of reusing the
    // previous case's cookie.
    ClearCookies();
    site_test::LogIn(server, "alice");
    std::vector<Answer> all = server.Answers("alice");

    Text page = TextOf(SimpleHttpGet(Base(server) + fixed::AnswerPagePath() + std::to_string(c.pageOffset)));
    PageFields fields = FieldsOf(page);
    ASSERT_EQ(fields.ids.size(), static_cast<size_t>(c.shown));
    ASSERT_EQ(fields.checkCodes.size(), static_cast<size_t>(c.shown));
    ASSERT_EQ(fields.titles.size(), static_cast<size_t>(c.shown));
    for (int i = 0; i < c.shown; ++i) {
      // The answer expected at row i is the server's own list entry first+i, so ids, check codes
      // and titles must all come out in list order.
      const Answer& expected = all[static_cast<size_t>(c.first + i)];
      EXPECT_EQ(fields.ids[static_cast<size_t>(i)], expected.id);
      EXPECT_EQ(fields.checkCodes[static_cast<size_t>(i)], expected.checkCode);
      EXPECT_EQ(fields.titles[static_cast<size_t>(i)], expected.title);
    }
    // The noise carries no left delimiter in any letter case, so every one belongs to an answer.
    EXPECT_EQ(Occurrences(page, fixed::AnswerIdLeft()), c.shown);
    EXPECT_EQ(Occurrences(page, fixed::CheckCodeLeft()), c.shown);
    EXPECT_EQ(Occurrences(page, fixed::TitleLeft()), c.shown);
    // The end marker appears only on an empty page, never alongside answers.
    EXPECT_EQ(ContainsText(page, fixed::EndMarker()), c.shown == 0);
  }
}

// Offsets that are non-numeric, negative, empty or missing fall back to the first page, while
// offsets too large for any page, including ones that overflow, read as past the end.
TEST_F(StandInSiteTest, OddPageOffsetsReadAsTheFirstPageOrPastTheEnd) {
  server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 30));
  site_test::LogIn(server, "alice");
  const std::string firstId = server.Answers("alice")[0].id;
  struct Case {
    const char* query;
    bool firstPage;  // else: the end marker
  };
  const Case cases[] = {{"filter=1&pn=abc", true},
                        {"filter=1&pn=-5", true},
                        {"filter=1", true},
                        {"filter=1&pn=", true},
                        {"filter=1&pn=2147483647", false},
                        {"filter=1&pn=99999999999999999999", false},
                        {"filter=1&pn=-99999999999999999999", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    // The query is written out by hand here so the pn value can be malformed in ways a number
    // cannot express.
    Bytes page = SimpleHttpGet(Base(server) + "/uhome/answer?" + c.query);
    std::vector<std::string> ids = Between(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight());
    if (c.firstPage) {
      ASSERT_EQ(ids.size(), 25u);
      EXPECT_EQ(ids[0], firstId);
    } else {
      EXPECT_TRUE(ids.empty());
      EXPECT_TRUE(ContainsText(page, fixed::EndMarker()));
    }
  }
}

// Each malformed request still gets a status line and is recorded exactly once, and none of them
// changes the site's state.
TEST_F(StandInSiteTest, MalformedRequestsAreRefusedAndRecorded) {
  server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 1));
  const Answer answer = server.Answers("alice")[0];
  const std::string cookie = "Cookie: " + SessionCookie("alice") + "\r\n";
  struct Case {
    const char* what;
    std::string request;
    std::string statusLine;
    // Set for the short-body case: without the half-close the site would keep waiting for the
    // missing bytes.
    bool halfClose = false;  // the site sees the end of input after the request
  };
  // Chunked body gets 411, a length too large gets 413, a non-numeric length 400, a body ending
  // early 400; bare line feeds are accepted, and the reply is still HTTP/1.1.
  const Case cases[] = {
      {"chunked body",
       "POST /submit/user HTTP/1.1\r\nHost: x\r\n" + cookie +
           "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
       "HTTP/1.1 411 "},
      {"body too large", "POST /submit/user HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999999\r\n\r\n",
       "HTTP/1.1 413 "},
      {"bad length", "POST /submit/user HTTP/1.1\r\nHost: x\r\nContent-Length: 12x\r\n\r\n", "HTTP/1.1 400 "},
      {"body cut short",
       "POST /submit/user HTTP/1.1\r\nHost: x\r\n" + cookie + "Content-Length: 500\r\n\r\n" + HideBody(answer),
       "HTTP/1.1 400 ", true},
      {"bare line feeds", "GET /publisher/home HTTP/1.0\nHost: x\n\n", "HTTP/1.1 200 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.ClearRequests();
    std::string reply = site_test::RawExchange(server.Port(), c.request, c.halfClose);
    EXPECT_EQ(reply.rfind(c.statusLine, 0), 0u) << reply.substr(0, 200);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The recorded request line ends at the first CR or LF, which lets the bare-line-feed case
    // compare the same way as the others.
    EXPECT_EQ(server.Requests()[0].requestLine, c.request.substr(0, c.request.find_first_of("\r\n")));
  }
  // The short-body case carried a valid cookie and hide body prefix, yet it must not have hidden
  // the answer.
  EXPECT_FALSE(server.Answers("alice")[0].hidden);

  // "Expect: 100-continue" gets its interim reply, so the client sends the body at once.
  std::string body = HideBody(answer);
  site_test::CurlReply expecting =
      site_test::Fetch(HideUrl(), &body, SessionCookie("alice"), {"Expect: 100-continue"}, 20000);
  EXPECT_EQ(expecting.body, fixed::HideSuccessReply());
  EXPECT_NE(expecting.headers.find("HTTP/1.1 100 Continue"), std::string::npos);
}

// With 25 answers the page must weigh between 40 and 100 KiB and be declared as GBK.
TEST_F(StandInSiteTest, PagesAreGbkHtmlOfRealisticSize) {
  server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 25));
  site_test::CurlReply reply = site_test::Get(Base(server) + fixed::AnswerPagePath() + "0", SessionCookie("alice"));
  ASSERT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 200);
  EXPECT_NE(reply.headers.find("Content-Type: text/html; charset=gbk\r\n"), std::string::npos);
  EXPECT_GT(reply.body.size(), 40u * 1024u);
  EXPECT_LT(reply.body.size(), 100u * 1024u);
  // GBK, not UTF-8: the Chinese of the page reads back through the GBK table.
  EXPECT_NE(Utf8FromGbk(reply.body).find("我的回答"), std::string::npos);
  // The same Chinese phrase must be absent as raw UTF-8 bytes, so a page sent as UTF-8 would fail
  // here.
  EXPECT_EQ(reply.body.find("我的回答"), std::string::npos);
}

TEST_F(StandInSiteTest, DemoTitlesKeepTheirEntitiesAndShareKeywords) {
  server.AddAccount(StandInSite::DemoAccount());
  site_test::LogIn(server, "demo");
  std::vector<std::string> titles;
  // Walks the pages by kPageStep until the end marker; the bound on pn stops the loop if the
  // marker never comes.
  for (int pn = 0;; pn += fixed::kPageStep) {
    Text page = TextOf(SimpleHttpGet(Base(server) + fixed::AnswerPagePath() + std::to_string(pn)));
    if (ContainsText(page, fixed::EndMarker())) break;
    ASSERT_LT(pn, 1000);
    for (auto& title : FieldsOf(page).titles) titles.push_back(title);
  }
  // Equal counts mean every answer of the demo account was seen once across the pages, with no
  // page skipped.
  ASSERT_EQ(titles.size(), server.Answers("demo").size());
  EXPECT_GE(titles.size(), 50u);
  auto countWith = [&](const std::string& utf8) {
    // Titles are page bytes in GBK, so each UTF-8 search word is converted before matching.
    Text word = GbkFromUtf8(utf8);
    return std::count_if(titles.begin(), titles.end(), [&](const std::string& t) { return ContainsText(t, word); });
  };
  for (const char* word : {"Python", "Excel", "手机", "电脑", "微信", "怎么办"}) {
    EXPECT_GE(countWith(word), 3) << word;
  }
  // The entities must appear literally in exactly one title each: titles are kept as entity text,
  // not decoded.
  EXPECT_EQ(countWith("&lt;b&gt;"), 1);
  EXPECT_EQ(countWith("&amp;"), 1);
}

// The header line `name: value` of a reply's headers; empty when absent.
std::string HeaderOf(const std::string& headers, const std::string& name) {
  // The leading CRLF makes the key match only at the start of a header line, never inside a value
  // or a longer name; names match case-sensitively.
  const std::string key = "\r\n" + name + ": ";
  size_t at = headers.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  // When no CRLF follows the value, find returns npos and substr takes the rest of the string.
  return headers.substr(at, headers.find("\r\n", at) - at);
}

// Without a valid session the answer pages and the hide send the visitor to
// the login page, which brings it back to what it asked for once logged in.
TEST_F(StandInSiteTest, WithoutAValidSessionPagesAndHidesGoToTheLoginPage) {
  server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 30));
  // Used to build the expected login URL; the server is reached on the loopback address.
  const std::string host = "127.0.0.1:" + std::to_string(server.Port());
  const std::string hideBody = HideBody(server.Answers("alice")[0]);
  // encodedTarget is the percent-encoded form of target, as it must appear in the u parameter of
  // the login redirect.
  const struct {
    const char* what;
    std::string target;
    const std::string* body;  // null: GET
    std::string encodedTarget;
  } requests[] = {
      {"answer page", "/uhome/answer?filter=1&pn=25", nullptr, "%2Fuhome%2Fanswer%3Ffilter%3D1%26pn%3D25"},
      {"hide", fixed::HidePath(), &hideBody, "%2Fsubmit%2Fuser"},
  };
  // No cookie, a wrong session under the right name, and the right session under another name: all
  // three count as not logged in.
  const std::string cookies[] = {"", server.SessionCookieName() + "=wrong", "OTHER=" + server.Session("alice")};
  for (const auto& request : requests) {
    for (const std::string& cookie : cookies) {
      SCOPED_TRACE(std::string(request.what) + " with cookie \"" + cookie + "\"");
      const site_test::CurlReply reply = site_test::Fetch(Base(server) + request.target, request.body, cookie);
      ASSERT_EQ(reply.code, CURLE_OK);
      EXPECT_EQ(reply.status, 302);
      const std::string location = HeaderOf(reply.headers, "Location");
      // The redirect carries the full URL asked for, percent-encoded, so the login page can send
      // the visitor back.
      EXPECT_EQ(location, "http://" + host + "/passport?login&tpl=zd&u=http%3A%2F%2F127.0.0.1%3A" +
                              std::to_string(server.Port()) + request.encodedTarget);
      EXPECT_EQ(Occurrences(reply.body, fixed::AnswerIdLeft()), 0);
      EXPECT_FALSE(ContainsText(reply.body, fixed::EndMarker()));
      // The login form is there, and logging in on it returns to the page asked for.
      const site_test::CurlReply form = site_test::Get(location);
      EXPECT_NE(form.body.find("name=\"username\""), std::string::npos);
      const std::string credentials = "username=alice&password=pw";
      // Posting credentials to the redirect's own URL must answer with a redirect to the decoded u
      // value, the page first asked for.
      const site_test::CurlReply login = site_test::Post(location, credentials, "");
      EXPECT_EQ(login.status, 302);
      EXPECT_EQ(HeaderOf(login.headers, "Location"), Base(server) + request.target);
    }
  }
  // The refused hides hid nothing.
  for (const Answer& answer : server.Answers("alice")) EXPECT_FALSE(answer.hidden);
}

// Hides answer 3 of 26, checks that a second hide of it fails, then that the pages show 25 answers
// with the hidden one gone.
TEST_F(StandInSiteTest, HideSucceedsOnceAndTheAnswerLeavesTheList) {
  server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 26));
  const Answer target = server.Answers("alice")[3];

  site_test::CurlReply first = site_test::Post(HideUrl(), HideBody(target), SessionCookie("alice"));
  ASSERT_EQ(first.code, CURLE_OK);
  EXPECT_EQ(first.body, fixed::HideSuccessReply());
  // The success reply is checked both for content and length, 55 bytes.
  EXPECT_EQ(first.body.size(), 55u);
  EXPECT_TRUE(server.Answers("alice")[3].hidden);

  site_test::CurlReply again = site_test::Post(HideUrl(), HideBody(target), SessionCookie("alice"));
  ASSERT_EQ(again.code, CURLE_OK);
  EXPECT_NE(again.body, fixed::HideSuccessReply());
  // A repeated hide gets an error reply carrying an "errorNo" field rather than the success reply.
  EXPECT_NE(again.body.find("\"errorNo\""), std::string::npos);

  // 25 answers are left: page 0 is full without the hidden one, page 25 holds the end marker.
  site_test::LogIn(server, "alice");
  PageFields fields = FieldsOf(SimpleHttpGet(Base(server) + fixed::AnswerPagePath() + "0"));
  EXPECT_EQ(fields.ids.size(), 25u);
  // Page 0 still holds 25 answers, so the answer that was 26th moved up in place of the hidden
  // one.
  EXPECT_EQ(std::count(fields.ids.begin(), fields.ids.end(), target.id), 0);
  EXPECT_TRUE(ContainsText(SimpleHttpGet(Base(server) + fixed::AnswerPagePath() + "25"), fixed::EndMarker()));
}

// A hide succeeds only when the body matches prefix, id, "+" and check code byte for byte and the
// session belongs to the answer's owner.
TEST_F(StandInSiteTest, HideIsRefusedUnlessSessionIdAndCheckCodeMatchExactly) {
  site::Account alice = StandInSite::GenerateAccount("alice", "pw", 3);
  // Taken byte for byte: "&", "+" and spaces in a check code are not form syntax here.
  alice.answers[1].checkCode = "a&b+c d%2B";
  server.AddAccount(alice);
  server.AddAccount(StandInSite::GenerateAccount("bob", "pw", 3));
  const Answer plain = server.Answers("alice")[0];
  const Answer odd = server.Answers("alice")[1];
  const std::string prefix = fixed::HideBodyPrefix();

  struct Case {
    const char* what;
    std::string body;
    std::string cookie;
    bool succeeds;
  };
  // Refusing cases come first, so neither answer is already hidden when they are tried; the last
  // two must then succeed.
  const Case cases[] = {
      {"wrong check code", prefix + plain.id + "+" + plain.checkCode + "x", SessionCookie("alice"), false},
      {"check code cut short", prefix + plain.id + "+" + plain.checkCode.substr(1), SessionCookie("alice"), false},
      {"unknown id", prefix + "1+" + plain.checkCode, SessionCookie("alice"), false},
      {"no separator", prefix + plain.id + plain.checkCode, SessionCookie("alice"), false},
      {"another prefix", "cm=100122&co=" + plain.id + "+" + plain.checkCode, SessionCookie("alice"), false},
      {"form-encoded check code", prefix + odd.id + "+a%26b%2Bc+d%252B", SessionCookie("alice"), false},
      {"no session", HideBody(plain), "", false},
      {"another account's session", HideBody(plain), SessionCookie("bob"), false},
      {"check code with & + and space", HideBody(odd), SessionCookie("alice"), true},
      {"the plain one", HideBody(plain), SessionCookie("alice"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    site_test::CurlReply reply = site_test::Post(HideUrl(), c.body, c.cookie);
    ASSERT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.body == fixed::HideSuccessReply(), c.succeeds) << reply.body;
  }
  // Answers 0 and 1 were hidden by the two succeeding cases; answer 2 and all of bob's answers
  // were never targeted successfully.
  std::vector<Answer> after = server.Answers("alice");
  EXPECT_TRUE(after[0].hidden);
  EXPECT_TRUE(after[1].hidden);
  EXPECT_FALSE(after[2].hidden);
  for (const Answer& answer : server.Answers("bob")) EXPECT_FALSE(answer.hidden);

  // A GET of the endpoint hides nothing.
  EXPECT_NE(site_test::Get(HideUrl(), SessionCookie("alice")).body, fixed::HideSuccessReply());
}

TEST_F(StandInSiteTest, LoginFormSetsTheSessionCookieAndReturns) {
  // The password holds a space and "&" so the login must form-decode the posted fields to match
  // it.
  server.AddAccount(StandInSite::GenerateAccount("alice", "pa ss&word", 1));
  const std::string login = LoginAddress(LocalSiteConfig(server.Port()));

  site_test::CurlReply form = site_test::Get(login);
  ASSERT_EQ(form.code, CURLE_OK);
  EXPECT_EQ(form.status, 200);
  EXPECT_NE(form.headers.find("charset=gbk"), std::string::npos);
  EXPECT_NE(form.body.find("charset=gbk"), std::string::npos);
  EXPECT_NE(form.body.find("method=\"post\""), std::string::npos);
  EXPECT_NE(form.body.find("name=\"username\""), std::string::npos);
  EXPECT_NE(form.body.find("name=\"password\""), std::string::npos);

  // Wrong password: the form again, with a notice, and no cookie.
  site_test::CurlReply wrong = site_test::Post(login, "username=alice&password=nope", "");
  EXPECT_EQ(wrong.status, 200);
  EXPECT_EQ(wrong.headers.find("Set-Cookie"), std::string::npos);
  EXPECT_NE(wrong.body.find("name=\"password\""), std::string::npos);
  EXPECT_NE(Utf8FromGbk(wrong.body).find("密码错误"), std::string::npos);

  // Right password (form-encoded as a browser sends it): cookie and redirect to the return address.
  site_test::CurlReply right = site_test::Post(login, "username=alice&password=pa+ss%26word", "");
  EXPECT_EQ(right.status, 302);
  const std::string cookieLine =
      "Set-Cookie: " + server.SessionCookieName() + "=" + server.Session("alice") + "; Path=/; HttpOnly\r\n";
  EXPECT_NE(right.headers.find(cookieLine), std::string::npos) << right.headers;
  // No Domain attribute is sent, which keeps the cookie host-only; the stored cookie is checked
  // for that below.
  EXPECT_EQ(AsciiLower(right.headers).find("domain="), std::string::npos);
  // With no u parameter the login returns to a home address built from the configured visitor id.
  const std::string location = "Location: http://127.0.0.1:" + std::to_string(server.Port()) + "/?ssid=0&from=0" +
                               "&bd_page_type=1&uid=" + LocalSiteConfig(server.Port()).visitorId +
                               "&pu=sz%40224_220&idx=20000&itj=24\r\n";
  EXPECT_NE(right.headers.find(location), std::string::npos) << right.headers;

  // A return address that would break the header line, or leave the web, sends the browser to "/".
  for (const char* u : {"http%3A%2F%2F127.0.0.1%2F%0D%0ASet-Cookie%3A%20x%3D1", "javascript%3Aalert(1)"}) {
    site_test::CurlReply odd =
        site_test::Post(Base(server) + "/passport?login&u=" + u, "username=alice&password=pa+ss%26word", "");
    EXPECT_EQ(odd.status, 302);
    EXPECT_NE(odd.headers.find("\r\nLocation: /\r\n"), std::string::npos) << odd.headers;
  }

  // A browser-like client that keeps cookies and follows the redirect ends logged in.
  inet::EnsureReady();
  CURL* h = curl_easy_init();
  std::string body;
  std::string fields = "username=alice&password=pa+ss%26word";
  curl_easy_setopt(h, CURLOPT_URL, login.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, fields.c_str());
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // Without this, curl would repeat the POST to the redirect target.
  curl_easy_setopt(h, CURLOPT_POSTREDIR, 0L);  // 302 after POST: GET, as browsers do
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, site_test::AppendTo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  // The handle uses the same cookie store as SimpleHttpGet, so the cookie set during login is what
  // the later page request sends.
  inet::UseSharedCookies(h);
  ASSERT_EQ(curl_easy_perform(h), CURLE_OK);
  curl_easy_cleanup(h);
  EXPECT_NE(Utf8FromGbk(body).find("已登录：alice"), std::string::npos) << Utf8FromGbk(body);
  std::vector<Cookie> stored = StoredCookies();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].domain, "127.0.0.1");
  EXPECT_TRUE(stored[0].hostOnly);
  EXPECT_EQ(stored[0].value, server.Session("alice"));
  // And the shared store now opens the answer pages.
  EXPECT_EQ(Occurrences(SimpleHttpGet(Base(server) + fixed::AnswerPagePath() + "0"), fixed::AnswerIdLeft()), 1);
}

TEST_F(StandInSiteTest, PublisherPagesAndUnknownPaths) {
  for (const char* path : {"/publisher/home", "/publisher/help", "/publisher/downloads", "/"}) {
    site_test::CurlReply reply = site_test::Get(Base(server) + path);
    EXPECT_EQ(reply.status, 200) << path;
    EXPECT_NE(reply.body.find("charset=gbk"), std::string::npos) << path;
  }
  // Any path other than the publisher pages and "/" answers 404.
  EXPECT_EQ(site_test::Get(Base(server) + "/nowhere").status, 404);
}

TEST_F(StandInSiteTest, RecordsRequestLineHeadersInWireOrderAndBodyBytes) {
  // The literal is taken with its explicit length of 22 bytes; a NUL and two high bytes are then
  // appended, since a literal would stop at the NUL, to show that the body is recorded as raw
  // bytes.
  const std::string body = std::string("cm=100121&co=1+a&b c\r\n", 22) + std::string(1, '\0') + "\xb0\xa1";
  site_test::CurlReply reply = site_test::Fetch(
      HideUrl(), &body, "", {"Zeta: 1", "Alpha:  two  ", "Content-Type: application/x-www-form-urlencoded", "Zeta: 3"});
  ASSERT_EQ(reply.code, CURLE_OK);
  std::vector<site::RecordedRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].requestLine, "POST /submit/user HTTP/1.1");
  EXPECT_EQ(requests[0].body, body);
  std::vector<std::string> names;
  for (const auto& [name, value] : requests[0].headers) names.push_back(name);
  // libcurl's own lines first, then ours in the order given (a repeated name stays twice).
  const std::vector<std::string> expected = {"Host",         "Accept", "Zeta",          "Alpha",
                                             "Content-Type", "Zeta",   "Content-Length"};
  EXPECT_EQ(names, expected);
  // The parsed value of Alpha is trimmed to "two", while the raw head below keeps its padding.
  EXPECT_EQ(requests[0].headers[3].second, "two");
  // Index 6 is the Content-Length curl adds, and it must equal the body's byte count, NUL
  // included.
  EXPECT_EQ(requests[0].headers[6].second, std::to_string(body.size()));
  // The raw head keeps what the parsed headers smooth over: spacing, line ends.
  EXPECT_NE(requests[0].rawHead.find("\r\nAlpha:  two  \r\n"), std::string::npos) << requests[0].rawHead;
  EXPECT_EQ(requests[0].rawHead.rfind("POST /submit/user HTTP/1.1\r\nHost: 127.0.0.1:", 0), 0u);
  EXPECT_EQ(requests[0].rawHead.substr(requests[0].rawHead.size() - 4), "\r\n\r\n");

  SimpleHttpGet(Base(server) + "/publisher/home");
  requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // SimpleHttpGet speaks HTTP/1.0 and sends no body, which the record keeps as an empty string.
  EXPECT_EQ(requests[1].requestLine, "GET /publisher/home HTTP/1.0");
  EXPECT_EQ(requests[1].body, "");
  // ClearRequests empties the record without stopping the server.
  server.ClearRequests();
  EXPECT_TRUE(server.Requests().empty());
}

// Drives ParseRequestHead directly on byte strings, covering completion, line ends, folding,
// lengths and refusals.
TEST(RequestHeadTest, HeadsAsTheSiteReadsThem) {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    std::string bytes;
    bool complete;
    std::string requestLine;
    Headers headers;
    size_t contentLength;
    int refusal;
  };
  // A bad length like "1x" still yields the leading digits as the length (1) together with refusal
  // 400.
  const Case cases[] = {
      {"no blank line yet", "GET / HTTP/1.1\r\nHost: h\r\n", false, "", {}, 0, 0},
      {"bare line feeds", "GET / HTTP/1.0\nA:  1 \n\nrest", true, "GET / HTTP/1.0", {{"A", "1"}}, 0, 0},
      {"folded onto a value", "P / H\r\nA: x\r\n  y\r\n\r\n", true, "P / H", {{"A", "x y"}}, 0, 0},
      // Found by fuzzing: folded onto an empty value, the value had a leading blank.
      {"folded onto nothing", "P / H\r\nA:\r\n  b\r\n \r\n\r\n", true, "P / H", {{"A", "b"}}, 0, 0},
      {"a length", "POST / H\r\nContent-Length: 12\r\n\r\n", true, "POST / H", {{"Content-Length", "12"}}, 12, 0},
      {"a bad length", "POST / H\r\nContent-Length: 1x\r\n\r\n", true, "POST / H", {{"Content-Length", "1x"}}, 1, 400},
      {"chunked",
       "POST / H\r\nTransfer-Encoding: chunked\r\n\r\n",
       true,
       "POST / H",
       {{"Transfer-Encoding", "chunked"}},
       0,
       411},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site::RequestHead head = site::ParseRequestHead(c.bytes);
    EXPECT_EQ(head.complete, c.complete);
    EXPECT_EQ(head.record.requestLine, c.requestLine);
    EXPECT_EQ(head.record.headers, c.headers);
    EXPECT_EQ(head.contentLength, c.contentLength);
    EXPECT_EQ(head.refusal, c.refusal);
    if (c.complete) {
      // The raw head must be a prefix of the input, so bytes after the blank line ("rest") are
      // left out of it.
      EXPECT_EQ(c.bytes.rfind(head.record.rawHead, 0), 0u);
    }
  }
}

// Four hider threads each try every even-numbered answer of 100, while four reader threads fetch
// pages 0, 25, 50 and 75.
TEST_F(StandInSiteTest, ConcurrentReadersAndHidersSeeAConsistentSite) {
  server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 100));
  const std::vector<Answer> answers = server.Answers("alice");
  std::vector<std::thread> threads;
  std::atomic<int> successes{0};
  std::atomic<int> brokenPages{0};
  // Four hiders race for the same even-numbered answers: each is hidden exactly once.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (size_t i = 0; i < answers.size(); i += 2) {
        if (site_test::Post(HideUrl(), HideBody(answers[i]), SessionCookie("alice")).body ==
            fixed::HideSuccessReply()) {
          ++successes;
        }
      }
    });
    threads.emplace_back([&] {
      for (int pn = 0; pn < 100; pn += 25) {
        PageFields f = FieldsOf(
            site_test::Get(Base(server) + fixed::AnswerPagePath() + std::to_string(pn), SessionCookie("alice")).body);
        // A page written while a hide changes the list could leave the three field lists with
        // different lengths.
        if (f.ids.size() != f.checkCodes.size() || f.ids.size() != f.titles.size()) ++brokenPages;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // 50 even answers, each hidden exactly once across the four hiders, gives exactly 50 successes.
  EXPECT_EQ(successes, 50);
  EXPECT_EQ(brokenPages, 0);
  std::vector<Answer> after = server.Answers("alice");
  // Only even indexes end up hidden; no odd answer was touched by the race.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].hidden, i % 2 == 0) << i;
}

// Two servers started without a port get different free ports, and starting on a port already
// taken fails.
TEST(StandInSiteLifecycle, FreePortsStopIsIdempotentAndRestartWorks) {
  StandInSite a;
  StandInSite b;
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(b.Start());
  EXPECT_NE(a.Port(), b.Port());
  StandInSite clash;
  EXPECT_FALSE(clash.Start(a.Port()));
  a.Stop();
  // A second Stop must be harmless.
  a.Stop();
  EXPECT_NE(site_test::Get(Base(a) + "/").code, CURLE_OK);
  // The stopped server accepts connections again once restarted, and the other server was
  // unaffected throughout.
  ASSERT_TRUE(a.Start());
  EXPECT_EQ(site_test::Get(Base(a) + "/").status, 200);
  EXPECT_EQ(site_test::Get(Base(b) + "/").status, 200);
}

}  // namespace
