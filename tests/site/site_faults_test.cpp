#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "net/cookie_store.h"
#include "net/simple_get.h"
#include "site/stand_in_site.h"
#include "site_test_support.h"
#include "text/fixed_texts.h"

namespace {

using site::Fault;
using site::FaultKind;
using site::StandInSite;
using site_test::Base;
using site_test::Between;
using Clock = std::chrono::steady_clock;

class SiteFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearCookies();
    // The stall limit is process-wide, so it is set here and again in TearDown; one test lowers it
    // to one second.
    SetSimpleGetStallSeconds(30);
    ASSERT_TRUE(server.Start());
    server.AddAccount(StandInSite::GenerateAccount("alice", "pw", 60));
    site_test::LogIn(server, "alice");
  }
  void TearDown() override {
    server.Stop();
    SetSimpleGetStallSeconds(30);
    ClearCookies();
  }

  // Pages are asked for at offsets 0, 25 and 50; in these tests the first two hold 25 answers each
  // and the third 10.
  std::string PageUrl(int pn) { return Base(server) + fixed::AnswerPagePath() + std::to_string(pn); }
  // Fetch does not read the shared store that LogIn filled, so the curl helpers get the session as
  // an explicit Cookie header value.
  std::string Cookie() { return server.SessionCookieName() + "=" + server.Session("alice"); }

  StandInSite server;
};

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

TEST_F(SiteFaultsTest, LatencyDelaysTheNormalReply) {
  server.SetFault("/uhome/answer", {.kind = FaultKind::Latency, .milliseconds = 300});
  auto start = Clock::now();
  Bytes page = SimpleHttpGet(PageUrl(0));
  // 0.3 seconds matches the 300 milliseconds of latency; the page must still carry its 25 answer
  // ids.
  EXPECT_GE(SecondsSince(start), 0.3);
  EXPECT_EQ(Between(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight()).size(), 25u);
}

TEST_F(SiteFaultsTest, StallOutlastsAShortClientTimeOut) {
  const Bytes whole = server.AnswerPage(server.Session("alice"), 0);
  // -1 stalls before the headers, 0 right after them, 1000 after the first 1000 body bytes; the
  // site then holds the connection without sending more.
  for (int bodyBytes : {-1, 0, 1000}) {
    SCOPED_TRACE(bodyBytes);
    server.SetFault("/uhome/answer", {.kind = FaultKind::Stall, .bodyBytes = bodyBytes});
    auto start = Clock::now();
    site_test::CurlReply reply = site_test::Fetch(PageUrl(0), nullptr, Cookie(), {}, 500);
    // The client timeout is 500 ms; checking 0.45 leaves a margin for timer granularity.
    EXPECT_GE(SecondsSince(start), 0.45);  // the client gave up; the site never answered
    EXPECT_EQ(reply.code, CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(reply.status, bodyBytes < 0 ? 0 : 200);  // the headers arrived or not
    // Example: bodyBytes 1000 expects exactly whole.substr(0, 1000); -1 and 0 both expect an empty
    // body.
    EXPECT_EQ(reply.body, whole.substr(0, static_cast<size_t>(std::max(bodyBytes, 0))));
  }
  // The simple GET gives up after its stall time with nothing.
  server.SetFault("/uhome/answer", {.kind = FaultKind::Stall});
  SetSimpleGetStallSeconds(1);
  auto start = Clock::now();
  EXPECT_EQ(SimpleHttpGet(PageUrl(0)), "");
  // Here SimpleHttpGet's own one-second stall limit ends the request; 0.8 leaves a margin below
  // it.
  EXPECT_GE(SecondsSince(start), 0.8);
}

TEST_F(SiteFaultsTest, StopEndsAStalledRequestPromptly) {
  server.SetFault("/submit/user", {.kind = FaultKind::Stall});
  std::string body = fixed::HideBodyPrefix() + "1+2";
  site_test::CurlReply reply;
  // Fetch blocks for up to 60 seconds on the stalled request, so it runs on its own thread and
  // this thread stays free to call Stop.
  std::thread client([&] { reply = site_test::Fetch(Base(server) + fixed::HidePath(), &body, Cookie(), {}, 60000); });
  // Wait until the site holds the request.
  while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto start = Clock::now();
  server.Stop();
  // Five seconds is far below the client's 60-second timeout, so passing means Stop itself ended
  // the stalled request.
  EXPECT_LT(SecondsSince(start), 5.0);
  client.join();
  EXPECT_NE(reply.code, CURLE_OK);
  EXPECT_EQ(reply.body, "");
}

TEST_F(SiteFaultsTest, ResetMidBodyLeavesThePartThatArrived) {
  const Bytes whole = server.AnswerPage(server.Session("alice"), 0);
  struct Case {
    int bodyBytes;
    size_t expected;
  };
  // -1 cuts the body at half the page, 5000 after that many bytes, 0 right after the headers.
  // Example: for a 12000-byte page, -1 expects the first 6000 bytes.
  for (Case c : {Case{-1, whole.size() / 2}, Case{5000, 5000}, Case{0, 0}}) {
    SCOPED_TRACE(c.bodyBytes);
    server.SetFault("/uhome/answer", {.kind = FaultKind::ResetMidBody, .times = 1, .bodyBytes = c.bodyBytes});
    site_test::CurlReply reply = site_test::Get(PageUrl(0), Cookie());
    EXPECT_NE(reply.code, CURLE_OK);  // reset or short body: the transfer failed
    // The headers went out before the reset, so the status is still 200.
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, whole.substr(0, c.expected));
  }
  // The simple GET gives back what arrived; once the fault is used up the page is whole again.
  server.SetFault("/uhome/answer", {.kind = FaultKind::ResetMidBody, .times = 1});
  EXPECT_EQ(SimpleHttpGet(PageUrl(0)), whole.substr(0, whole.size() / 2));
  EXPECT_EQ(SimpleHttpGet(PageUrl(0)), whole);

  // A hide whose reply breaks off still hides: the site did its part, the client cannot know.
  const site::Answer answer = server.Answers("alice")[0];
  server.SetFault("/submit/user", {.kind = FaultKind::ResetMidBody, .times = 1});
  site_test::CurlReply hide = site_test::Post(Base(server) + fixed::HidePath(),
                                              fixed::HideBodyPrefix() + answer.id + "+" + answer.checkCode, Cookie());
  EXPECT_NE(hide.code, CURLE_OK);
  EXPECT_EQ(hide.body, fixed::HideSuccessReply().substr(0, 27));
  // The site hid the answer even though only a leading part of its success reply reached the
  // client.
  EXPECT_TRUE(server.Answers("alice")[0].hidden);
}

TEST_F(SiteFaultsTest, WrongCountsBreaksOneTitleOnTheChosenPageOnly) {
  // pageOffset 25 confines the fault to pn=25; asking each page twice shows it neither spreads to
  // page 0 nor wears off, as no times is set.
  server.SetFault("/uhome/answer", {.kind = FaultKind::WrongCounts, .pageOffset = 25});
  for (int pn : {0, 25, 0, 25}) {
    SCOPED_TRACE(pn);
    Bytes page = SimpleHttpGet(PageUrl(pn));
    EXPECT_EQ(Between(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight()).size(), 25u);
    EXPECT_EQ(Between(page, fixed::CheckCodeLeft(), fixed::CheckCodeRight()).size(), 25u);
    // Answer ids and check codes stay at 25 while one title is missing, so the field counts of the
    // chosen page disagree.
    EXPECT_EQ(Between(page, fixed::TitleLeft(), fixed::TitleRight()).size(), pn == 25 ? 24u : 25u);
  }
  // Any page, once: the first request gets it, the next not.
  server.SetFault("/uhome/answer", {.kind = FaultKind::WrongCounts, .times = 1});
  // Page 50 holds 10 titles; the once-only fault takes one away from the first request alone.
  EXPECT_EQ(Between(SimpleHttpGet(PageUrl(50)), fixed::TitleLeft(), fixed::TitleRight()).size(), 9u);
  EXPECT_EQ(Between(SimpleHttpGet(PageUrl(50)), fixed::TitleLeft(), fixed::TitleRight()).size(), 10u);
}

TEST_F(SiteFaultsTest, ErrorStatusComesWithABodyAndCountsDown) {
  server.SetFault("/submit/user", {.kind = FaultKind::ErrorStatus, .status = 503, .times = 2});
  const site::Answer answer = server.Answers("alice")[0];
  const std::string body = fixed::HideBodyPrefix() + answer.id + "+" + answer.checkCode;
  for (int i = 0; i < 2; ++i) {
    site_test::CurlReply reply = site_test::Post(Base(server) + fixed::HidePath(), body, Cookie());
    EXPECT_EQ(reply.code, CURLE_OK);
    EXPECT_EQ(reply.status, 503);
    EXPECT_NE(reply.body.find("503"), std::string::npos);
    // Each failed request leaves the answer unhidden, so only the third request, which gets
    // through, hides it.
    EXPECT_FALSE(server.Answers("alice")[0].hidden);  // the failed request changed nothing
  }
  site_test::CurlReply third = site_test::Post(Base(server) + fixed::HidePath(), body, Cookie());
  EXPECT_EQ(third.status, 200);
  EXPECT_EQ(third.body, fixed::HideSuccessReply());

  // The simple GET of an error page gives its body: no answers, no end marker.
  server.SetFault("/uhome/answer", {.kind = FaultKind::ErrorStatus});
  Bytes page = SimpleHttpGet(PageUrl(0));
  EXPECT_NE(page.find("500"), std::string::npos);
  // No end marker and no answer ids: the error body carries none of the fields a page reader looks
  // for.
  EXPECT_FALSE(ContainsText(page, fixed::EndMarker()));
  EXPECT_TRUE(Between(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight()).empty());
  // The error fault above has no times and would keep failing every request to the path until
  // cleared.
  server.ClearFaults();
  EXPECT_EQ(Between(SimpleHttpGet(PageUrl(0)), fixed::AnswerIdLeft(), fixed::AnswerIdRight()).size(), 25u);
}

TEST_F(SiteFaultsTest, RedirectRefusesTheHideAndPointsAway) {
  const site::Answer answer = server.Answers("alice")[0];
  const std::string body = fixed::HideBodyPrefix() + answer.id + "+" + answer.checkCode;
  // With no location set, the reply points to /passport; Fetch does not follow redirects, so the
  // 303 itself is what arrives.
  server.SetFault("/submit/user", {.kind = FaultKind::Redirect, .status = 303, .times = 1});
  site_test::CurlReply reply = site_test::Post(Base(server) + fixed::HidePath(), body, Cookie());
  EXPECT_EQ(reply.code, CURLE_OK);
  EXPECT_EQ(reply.status, 303);
  EXPECT_NE(reply.headers.find("HTTP/1.1 303 See Other\r\n"), std::string::npos);
  EXPECT_NE(reply.headers.find("\r\nLocation: /passport\r\n"), std::string::npos);
  EXPECT_FALSE(server.Answers("alice")[0].hidden);  // the redirected request changed nothing

  // A status that is no redirect reads as 302; the Location is given as it stands.
  server.SetFault("/submit/user", {.kind = FaultKind::Redirect, .status = 500, .location = "http://elsewhere/x"});
  reply = site_test::Post(Base(server) + fixed::HidePath(), body, Cookie());
  // 500 is no redirect status, so the site sends 302 in its place.
  EXPECT_EQ(reply.status, 302);
  EXPECT_NE(reply.headers.find("\r\nLocation: http://elsewhere/x\r\n"), std::string::npos);
}

TEST_F(SiteFaultsTest, HugeHeadersCarrySeveralCookiesAndTheWholeBody) {
  server.SetFault("/uhome/answer", {.kind = FaultKind::HugeHeaders});
  site_test::CurlReply reply = site_test::Get(PageUrl(0), Cookie());
  ASSERT_EQ(reply.code, CURLE_OK);
  // More than 2048 bytes of headers with at least three Set-Cookie lines, yet the body must still
  // be the whole page.
  EXPECT_GT(reply.headers.size(), 2048u);
  EXPECT_GE(site_test::Occurrences(reply.headers, "\r\nSet-Cookie: "), 3);
  EXPECT_EQ(reply.body, server.AnswerPage(server.Session("alice"), 0));

  // The simple GET reads the page whole and the shared store takes the cookies.
  Bytes page = SimpleHttpGet(PageUrl(0));
  EXPECT_EQ(Between(page, fixed::AnswerIdLeft(), fixed::AnswerIdRight()).size(), 25u);
  int tracking = 0;
  // rfind at 0 is a prefix test: this counts stored cookies whose names start with TRACK, which is
  // what the site's extra cookies are expected to use.
  for (const ::Cookie& cookie : StoredCookies()) tracking += cookie.name.rfind("TRACK", 0) == 0 ? 1 : 0;
  EXPECT_GE(tracking, 3);
}

}  // namespace
