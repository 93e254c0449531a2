/*
 * Checks how a session pasted as cookie text is split into name and value pairs, and how those
 * pairs are stored for the configured site. The cases expect a leading "Cookie:" in either case to
 * be dropped, and pieces with no name or no equals sign to be skipped.
 */
#include "cli/session_cookie.h"

#include <gtest/gtest.h>

#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/site_config.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(ParseCookieTextTest, TakesWhatABrowserGivesToCopy) {
  const struct {
    const char* text;
    Pairs pairs;
  } cases[] = {
      {"BDUSS=abc", {{"BDUSS", "abc"}}},
      {"  BDUSS=abc; STOKEN=x=y ;  BAIDUID=1:FG=1\n", {{"BDUSS", "abc"}, {"STOKEN", "x=y"}, {"BAIDUID", "1:FG=1"}}},
      {"Cookie: BDUSS=abc; PSTM=2", {{"BDUSS", "abc"}, {"PSTM", "2"}}},
      {"cookie:BDUSS=abc", {{"BDUSS", "abc"}}},
      {"BDUSS=; flag; =v; A=1", {{"BDUSS", ""}, {"A", "1"}}},
      {"BDUSS=a\rb; A=1", {{"A", "1"}}},  // a control character would end the header line
      {"", {}},
      {"   ", {}},
      {"not a cookie", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCookieText(c.text), c.pairs) << c.text;
}

// Each case empties the cookie store before switching the site, since cookies left from the
// previous case would break the count of two.
TEST(StoreSessionCookiesTest, ForTheRealSitesParentDomainOrTheStandInAlone) {
  inet::EnsureReady();
  const struct {
    SiteConfig site;
    std::string domain;
    // True when the cookie goes back only to that exact host; false when it also matches hosts
    // under domain.
    bool hostOnly;
  } cases[] = {
      {SiteConfig{}, "baidu.com", false},
      {LocalSiteConfig(8123), "127.0.0.1", true},
  };
  for (const auto& c : cases) {
    ClearCookies();
    SetSite(c.site);
    StoreSessionCookies({{"BDUSS", "abc"}, {"STOKEN", "def"}});
    const auto stored = StoredCookies();
    ASSERT_EQ(stored.size(), 2u);
    for (const Cookie& cookie : stored) {
      EXPECT_EQ(cookie.domain, c.domain);
      EXPECT_EQ(cookie.hostOnly, c.hostOnly);
      EXPECT_EQ(cookie.expires, 0);  // a session cookie: nothing to keep
      EXPECT_TRUE(cookie.secure) << "a pasted session must never go out in clear text";
    }
  }
  // Leaves the store empty and the default site set, so later tests in the same process start from
  // neither.
  ClearCookies();
  SetSite(SiteConfig{});
}

}  // namespace
