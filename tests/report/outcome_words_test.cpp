/*
 * Tests the texts made from transfer failures, hide checks and fetch outcomes, together with
 * HideRefusalNumber, IsLoginPage and FailureOf. Replies are written in UTF-8 and turned into GBK
 * with GbkFromUtf8, because the describers work on GBK text; their results are compared after
 * Utf8FromGbk. The helpers Reply, OfKind, Unconfirmed and Answered fill only the fields a case
 * needs and leave the rest at their defaults.
 */
#include "report/outcome_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/reply_judge.h"
#include "site/site_pages.h"

namespace {

// A reply failure carries the HTTP status and the body, converted to GBK as the describers read
// it.
TransferFailure Reply(long status, const std::string& replyUtf8) {
  TransferFailure failure;
  failure.kind = TransferFailure::Kind::Reply;
  failure.status = status;
  failure.reply = GbkFromUtf8(replyUtf8);
  return failure;
}

// seconds stays 0 unless given; time-out cases pass the wait, so 60 appears in the words as the
// number of seconds.
TransferFailure OfKind(TransferFailure::Kind kind, double seconds = 0) {
  TransferFailure failure;
  failure.kind = kind;
  failure.seconds = seconds;
  return failure;
}

// unconfirmed marks a request that may have reached the site; resent and listUnread choose the
// follow-up. For example, Unconfirmed(Kind::Reset, 0, 200, false, true) gives a reply cut short
// with the list not checked.
TransferFailure Unconfirmed(TransferFailure::Kind kind, double seconds = 0, long status = 0, bool resent = false,
                            bool listUnread = false) {
  TransferFailure failure = OfKind(kind, seconds);
  failure.status = status;
  failure.unconfirmed = true;
  failure.resent = resent;
  failure.listUnread = listUnread;
  return failure;
}

// A page with CRLF lines, a padded title and a style block: the expected reason keeps only the
// title, with its runs of whitespace collapsed, "  500 Internal   Server Error" becoming "500
// Internal Server Error".
const std::string kServerErrorPage =
    "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"gbk\">\r\n<title>\r\n  500 Internal   Server Error\r\n"
    "</title>\r\n<style>body { color: red }</style></head>\r\n<body>\r\n<h1>Internal Server Error</h1>\r\n"
    "<p>The server encountered an internal error and was unable to complete your request.</p>\r\n"
    "</body>\r\n</html>\r\n";

// A reason is one short line: what happened, what the page is about, and what to do next.
TEST(FailureWordsTest, AReasonIsOneShortLineEndingWithWhatToDo) {
  using Kind = TransferFailure::Kind;
  TransferFailure again = Reply(200, "<html><body>\n<p>\n</p>\n<div>操作失败</div></body></html>");
  // confirmedBefore puts the earlier confirmation first and the reason from this reply after it.
  again.confirmedBefore = true;
  // A 100-character title comes out cut to 40 characters.
  TransferFailure longTitle = Reply(404, "<title>" + std::string(100, 'x') + "</title>");
  TransferFailure resentRefused = Reply(403, "");
  // resent adds the account of the earlier send before this reply's reason.
  resentRefused.resent = true;
  TransferFailure stillListed = OfKind(Kind::Stopped);
  // stillListed after a stop says the answer was neither hidden nor sent again.
  stillListed.stillListed = true;
  const struct {
    const char* name;
    TransferFailure failure;
    std::string words;
  } cases[] = {
      {"an error page: its title", Reply(500, kServerErrorPage),
       "网站回复 HTTP 500: 500 Internal Server Error; 稍后重试"},
      {"no title: the first line of text", Reply(502, "<html>\r\n<body>\r\n  <h1>服务器忙</h1>\r\n<p>x</p>"),
       "网站回复 HTTP 502: 服务器忙; 稍后重试"},
      {"plain text, many lines", Reply(200, "第一行\r\n" + std::string(300, 'x')), "网站回复 HTTP 200: 第一行"},
      {"a long title is cut", longTitle, "网站回复 HTTP 404: " + std::string(40, 'x')},
      {"too many requests", Reply(429, ""), "网站回复 HTTP 429; 稍后重试"},
      {"refused", OfKind(Kind::Refused), "连接被拒绝; 检查网络或代理"},
      {"reset", OfKind(Kind::Reset), "连接被重置; 检查网络或代理"},
      {"no reply", OfKind(Kind::NoReply), "网站没有回应; 检查网络或代理"},
      {"login page", OfKind(Kind::LoginPage), "登录已过期: 网站转到了登录页; 重新登录"},
      {"time-out", OfKind(Kind::TimedOut, 60),
       "超时: 60 秒内网站没有回应, 网站可能已隐藏, 也可能没有隐藏; 重新获取列表可核对, 或检查网络或代理"},
      {"stop before the request left", OfKind(Kind::Stopped), "已停止, 请求未发出"},
      {"confirmed before", again, "本次之前已确认隐藏; 网站这次的回复: 网站回复 HTTP 200: 操作失败"},
      {"the site's refusal, not its raw JSON", Reply(200, " { \"errorNo\" : \"2\" ,\"data\" : {  } }"),
       "网站拒绝隐藏 (errorNo 2)"},
      {"a refusal with an error status is told by its status", Reply(500, "{ \"errorNo\" : \"2\" }"),
       "网站回复 HTTP 500: { \"errorNo\" : \"2\" }; 稍后重试"},
      {"reset, unconfirmed", Unconfirmed(Kind::Reset),
       "未确认: 连接被重置, 网站可能已隐藏; 隐藏结束时读取网站的列表核对: 列表中已没有这条则为隐藏成功, "
       "仍有则再发送一次"},
      {"cut short, the list unread", Unconfirmed(Kind::Reset, 0, 200, false, true),
       "未确认: 回复不完整, 连接中途断开, 网站可能已隐藏; 没有按网站的列表核对; 可用 核对是否已隐藏 核对"},
      {"time-out after a suspension, sent again", Unconfirmed(Kind::TimedOut, 71, 0, true),
       "未确认: 71 秒内网站没有回应, 网站可能已隐藏; 第一次也没有完整回复, 网站的列表中仍有这条回答, 已再发送一次; "
       "可用 核对是否已隐藏 核对"},
      {"a stop in flight", Unconfirmed(Kind::Stopped),
       "未确认: 已停止, 请求已发出, 网站可能已隐藏; 隐藏结束时读取网站的列表核对: 列表中已没有这条则为隐藏成功, "
       "仍有则再发送一次"},
      {"sent again, refused", resentRefused,
       "第一次没有完整回复, 网站的列表中仍有这条回答, 已再发送一次: 网站回复 HTTP 403; 重新登录"},
      {"still listed, not sent again after a stop", stillListed,
       "已停止; 网站的列表中仍有这条回答, 没有隐藏, 也没有再发送"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Text words = DescribeFailure(c.failure);
    EXPECT_EQ(Utf8FromGbk(words), c.words);
    // Every reason is a single line: no CR or LF survives, whatever the page held.
    EXPECT_EQ(words.find_first_of("\r\n"), Text::npos);
  }
}

// The site's refusal of a hide, in the forms its JSON may take; anything else is none.
TEST(FailureWordsTest, TheSitesRefusalIsToldFromItsNumber) {
  // Only a reply that is a JSON object from its start counts, with the number quoted or bare. A 0,
  // a number wrapped in HTML, another key, a cut-off object or an empty reply each give an empty
  // string.
  const struct {
    const char* reply;
    const char* number;
  } cases[] = {
      {" { \"errorNo\" : \"2\" ,\"data\" : {  } }", "2"},
      {"{\"errorNo\":31,\"data\":{}}", "31"},
      {" { \"errorNo\" : \"0\" ,\"data\" : { \"cm\" : \"100121\"      } }", ""},
      {"<html>{ \"errorNo\" : \"2\" }</html>", ""},
      {"{ \"error\" : \"2\" }", ""},
      {"{ \"errorNo\" ", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    EXPECT_EQ(HideRefusalNumber(c.reply), c.number);
  }
}

// Why a list read at the end of a hide settled nothing.
TEST(FailureWordsTest, AHideCheckThatSettledNothingSaysWhy) {
  // Two rows read whole settle the check, so nothing is said. Once whole is false the reason
  // follows end: a stop, or a lost page named with its number, pn=25 being page 2 because page
  // numbers are pn/25+1.
  HideCheck check;
  check.rows = 2;
  check.whole = true;
  EXPECT_EQ(DescribeHideCheck(check), "");
  check.whole = false;
  check.end = FetchEnd::Stopped;
  EXPECT_EQ(Utf8FromGbk(DescribeHideCheck(check)), "已停止, 没有按网站的列表核对");
  check.end = FetchEnd::EndMarker;
  check.lost = {{25, "HTTP 500"}};
  EXPECT_EQ(Utf8FromGbk(DescribeHideCheck(check)),
            "网站的列表未能完整读取, 没有核对: 列表不完整: 第 2 页 (pn=25) 未能读取 (HTTP 500)");
}

// The clipboard and the export get everything, the whole reply included.
TEST(FailureWordsTest, TheFullAccountKeepsTheWholeReply) {
  // The full account opens with the one-line reason and a newline, then holds the status, the
  // address and the whole reply, the 3000 extra bytes included.
  TransferFailure failure = Reply(500, kServerErrorPage + std::string(3000, 'y'));
  failure.address = "http://127.0.0.1:1/submit/user";
  const std::string full = Utf8FromGbk(DescribeFailureInFull(failure));
  EXPECT_EQ(full.rfind(Utf8FromGbk(DescribeFailure(failure)) + "\n", 0), 0u) << full;
  EXPECT_NE(full.find("HTTP 状态: 500"), std::string::npos);
  EXPECT_NE(full.find("http://127.0.0.1:1/submit/user"), std::string::npos);
  EXPECT_NE(full.find(kServerErrorPage + std::string(3000, 'y')), std::string::npos);
}

TEST(LoginPageTest, EitherSignMarksTheLoginPage) {
  // LoginPage builds the login form, which marks a login page by its reply alone, even when the
  // final URL is the hide endpoint.
  const Text loginForm = site::LoginPage("/passport?login", {});
  // Either sign is enough: a final URL on a login host or login path, or a form with a password
  // input. A password type before the form, or "/passport" only in the query, is not.
  const struct {
    const char* finalUrl;
    Text reply;
    bool login;
  } cases[] = {
      {"http://127.0.0.1:8080/passport?login&tpl=zd&u=http%3A%2F%2F127.0.0.1%2Fsubmit%2Fuser", "", true},
      {"https://wappass.baidu.com/passport/?login", "<html></html>", true},
      {"/passport?login", "", true},
      {"http://127.0.0.1:8080/submit/user", loginForm, true},
      {"", "<FORM action=/x><INPUT TYPE=\"PASSWORD\" name=pw></FORM>", true},
      {"http://127.0.0.1:8080/uhome/answer?filter=1&pn=0&next=/passport", "<html>answers</html>", false},
      {"http://127.0.0.1:8080/submit/user", "<form><input type=\"text\"></form>", false},
      {"http://127.0.0.1:8080/submit/user", "type=\"password\" before <form>", false},
      {"", "", false},
      // Each login host, whatever the path there; the host as the URL parser
      // reads it: user-info is not the host, nor is a name that merely
      // begins like a login host.
      {"https://wappass.baidu.com/v6/?tpl=zd", "", true},
      {"https://passport.baidu.com/v2/api", "", true},
      {"https://WAPPASS.baidu.com:443/x", "", true},
      {"https://wappass.baidu.com:x@evil.example/", "", false},
      {"https://user@wappass.baidu.com/x", "", true},
      {"https://wappass.evil.example/x", "", false},
      {"https://passport.baidu.com.evil.example/x", "", false},
      {"https://[2001:db8::1]/wappass.baidu.com", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.finalUrl);
    // The host is taken as a URL parser reads it, so the text before '@' and a look-alike name
    // prefix do not count.
    EXPECT_EQ(IsLoginPage(c.finalUrl, c.reply), c.login);
  }
}

// The address in a reason names the host whole: an IPv6 address with its
// brackets, user-info left out.
TEST(LoginPageTest, AReasonNamesTheHostTheParserReads) {
  TransferFailure failure;
  failure.kind = TransferFailure::Kind::Redirected;
  // The port does not appear between the host and the path, while the IPv6 brackets stay.
  failure.address = "https://[2001:db8::1]:8443/elsewhere?x=1";
  EXPECT_NE(Utf8FromGbk(DescribeFailure(failure)).find("[2001:db8::1]/elsewhere"), std::string::npos)
      << Utf8FromGbk(DescribeFailure(failure));
  // The text before '@' is user-info, so the host named is evil.example.
  failure.address = "https://wappass.baidu.com:x@evil.example/login";
  EXPECT_NE(Utf8FromGbk(DescribeFailure(failure)).find("evil.example/login"), std::string::npos)
      << Utf8FromGbk(DescribeFailure(failure));
}

// A complete answer with `status`, after `redirects` redirects ending at `finalUrl`,
// or a redirect to `location` not followed.
TransferOutcome Answered(long status, int redirects, const Text& finalUrl, const Text& location) {
  TransferOutcome outcome;
  outcome.kind = TransferOutcome::Kind::Answered;
  outcome.status = status;
  outcome.redirects = redirects;
  outcome.finalUrl = finalUrl;
  outcome.location = location;
  return outcome;
}

TEST(LoginPageTest, AReplyFromTheLoginPageIsAnExpiredLogin) {
  using Kind = TransferFailure::Kind;
  const Text url = "http://127.0.0.1:8080/submit/user";
  // FailureOf chooses the kind from status, redirects, location and body: a login path reached or
  // pointed at, or a login form in the body, is LoginPage; another redirect is Redirected with its
  // target as the address; anything else here is Reply. In each case the status passes through
  // unchanged.
  const struct {
    const char* name;
    TransferOutcome outcome;
    Text reply;
    Kind kind;
    Text address;
  } cases[] = {
      {"followed to the login path", Answered(200, 1, "http://127.0.0.1:8080/passport?login", ""),
       site::LoginPage("/passport", {}), Kind::LoginPage, "http://127.0.0.1:8080/passport?login"},
      {"not followed, to the login path", Answered(302, 0, url, "/passport?login"), "", Kind::LoginPage,
       "/passport?login"},
      {"the login form where the hide was sent", Answered(200, 0, url, ""), site::LoginPage("/x", {}), Kind::LoginPage,
       ""},
      {"sent on elsewhere", Answered(301, 0, url, "http://other/x"), "", Kind::Redirected, "http://other/x"},
      {"an error page", Answered(500, 0, url, ""), "<html>busy</html>", Kind::Reply, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // url is the address the hide was sent to; when no redirect is involved, the failure's address
    // stays empty.
    const TransferFailure failure = FailureOf(c.outcome, c.reply, url);
    EXPECT_EQ(failure.kind, c.kind);
    EXPECT_EQ(failure.address, c.address);
    EXPECT_EQ(failure.status, c.outcome.status);
  }
}

}  // namespace

namespace {

// Pages lost whole and answers that could not be read are told apart, the
// first few by name and the rest by count; the list is incomplete either way.
TEST(FetchWordsTest, LostPagesAndUnreadableAnswersAreCountedApart) {
  // The lost pages carry this reason, shown in parentheses after a page that could not be read.
  const Text http500 = GbkFromUtf8("HTTP 500");
  struct Case {
    const char* name;
    std::vector<LostPage> lost;
    const char* words;
  };
  // Each LostPage holds pn, a reason and a count of unreadable answers: 0 means the page itself
  // was lost, more means it was read but those answers were not. The first three entries are named
  // and a total follows; five entries with pages lost at pn 0, 50 and 75 and 1+2 answers unread
  // give 3 pages and 3 answers.
  const Case cases[] = {
      {"one answer", {{25, http500, 1}}, "列表不完整: 第 2 页有 1 条回答无法读取"},
      {"a page and answers",
       {{0, http500, 0}, {25, http500, 2}},
       "列表不完整: 第 1 页 (pn=0) 未能读取 (HTTP 500); 第 2 页有 2 条回答无法读取"},
      {"more than are named",
       {{0, http500, 0}, {25, http500, 1}, {50, http500, 0}, {75, http500, 0}, {100, http500, 2}},
       "列表不完整: 第 1 页 (pn=0) 未能读取 (HTTP 500); 第 2 页有 1 条回答无法读取; 第 3 页 (pn=50) 未能读取 "
       "(HTTP 500); 共 3 页未能读取, 3 条回答无法读取"},
      {"more than are named, answers alone",
       {{0, http500, 1}, {25, http500, 1}, {50, http500, 1}, {75, http500, 4}},
       "列表不完整: 第 1 页有 1 条回答无法读取; 第 2 页有 1 条回答无法读取; 第 3 页有 1 条回答无法读取; 共 7 "
       "条回答无法读取"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 125 is passed as the row count the fetch reached.
    EXPECT_EQ(Utf8FromGbk(DescribeFetchOutcome(FetchEnd::EndMarker, 125, c.lost)), c.words);
    // Any lost entry leaves the fetch incomplete, even though the end marker was reached.
    EXPECT_FALSE(FetchComplete(FetchEnd::EndMarker, c.lost));
  }
}

}  // namespace
