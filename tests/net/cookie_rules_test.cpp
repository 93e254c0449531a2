/*
 * Tests that storing a cookie for a URL keeps the domain, public-suffix, Secure and name-prefix
 * rules, and that UpgradedUrl moves clear-text http to https except for this machine. Each SetCase
 * is one try through StoreCookieForUrl. The store is emptied around every case, so whatever it
 * holds afterwards came from that try alone, and a stored case must leave exactly one cookie.
 */
#include "net/cookie_rules.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "net/address_policy.h"
#include "net/cookie_store.h"
#include "net/header_text.h"
#include "net/inet.h"

namespace {

using inet::CookieVerdict;

struct SetCase {
  const char* what;
  const char* url;
  const char* name;
  const char* data;
  bool stored;
  const char* domain;  // as stored, when stored
  // True when no domain attribute was given. A domain equal to the host still gives false.
  bool hostOnly;
  bool secure;
};

class CookieRulesTest : public ::testing::TestWithParam<SetCase> {
 protected:
  // Starting empty is what lets the test read the store's size as this case's outcome.
  void SetUp() override {
    inet::EnsureReady();
    ClearCookies();
  }
  // Clearing afterwards keeps later suites in the same process from seeing this suite's cookies.
  void TearDown() override { ClearCookies(); }
};

TEST_P(CookieRulesTest, AResponseSetsCookiesOnlyForItself) {
  const SetCase& c = GetParam();
  // The returned verdict must agree with what the store holds afterwards, not merely with the
  // expectation.
  EXPECT_EQ(StoreCookieForUrl(c.url, c.name, c.data), c.stored);
  const auto stored = StoredCookies();
  if (!c.stored) {
    // The streamed message is built only when the check fails, which is when the store is
    // non-empty, so stored[0] exists whenever it is read.
    EXPECT_TRUE(stored.empty()) << stored[0].domain;
    return;
  }
  // Exactly one, because SetUp emptied the store.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].domain, c.domain);
  EXPECT_EQ(stored[0].hostOnly, c.hostOnly);
  EXPECT_EQ(stored[0].secure, c.secure);
}

// Worked cases: "domain=.baidu.com" from zhidao.baidu.com is stored as "baidu.com" with hostOnly
// false. From evilbaidu.com, baidu.com is refused because the match must fall on a label boundary.
// A trailing dot on the host or on the domain also refuses the cookie. Secure over clear-text http
// is accepted only from 127.0.0.1.
INSTANTIATE_TEST_SUITE_P(Cases, CookieRulesTest,
                         ::testing::Values(SetCase{"no domain: the host alone", "https://zhidao.baidu.com/x", "BDUSS",
                                                   "v; path=/", true, "zhidao.baidu.com", true, false},
                                           SetCase{"a domain above the host", "https://zhidao.baidu.com/x", "BDUSS",
                                                   "v; domain=.baidu.com", true, "baidu.com", false, false},
                                           SetCase{"the host itself as domain", "https://zhidao.baidu.com/x", "a",
                                                   "v; domain=zhidao.baidu.com", true, "zhidao.baidu.com", false,
                                                   false},
                                           SetCase{"a public suffix", "https://zhidao.baidu.com/x", "BDUSS",
                                                   "v; domain=com", false, "", false, false},
                                           SetCase{"a multi-label public suffix", "https://a.example.com.cn/x", "a",
                                                   "v; domain=com.cn", false, "", false, false},
                                           SetCase{"another site's domain", "https://attacker.example/x", "BDUSS",
                                                   "v; domain=baidu.com", false, "", false, false},
                                           SetCase{"a domain that only ends alike", "https://evilbaidu.com/x", "BDUSS",
                                                   "v; domain=baidu.com", false, "", false, false},
                                           SetCase{"a domain below the host", "https://baidu.com/x", "a",
                                                   "v; domain=zhidao.baidu.com", false, "", false, false},
                                           SetCase{"an address sets for itself alone", "http://127.0.0.2/x", "a",
                                                   "v; domain=0.0.2", false, "", false, false},
                                           SetCase{"Secure over https", "https://zhidao.baidu.com/", "a", "v; Secure",
                                                   true, "zhidao.baidu.com", true, true},
                                           SetCase{"Secure from a host in clear text", "http://zhidao.baidu.com/", "a",
                                                   "v; Secure", false, "", false, false},
                                           SetCase{"Secure from this machine", "http://127.0.0.1:8080/", "a",
                                                   "v; Secure", true, "127.0.0.1", true, true},
                                           SetCase{"__Host- without Secure", "https://zhidao.baidu.com/", "__Host-a",
                                                   "v; path=/", false, "", false, false},
                                           SetCase{"__Host- with a domain", "https://zhidao.baidu.com/", "__Host-a",
                                                   "v; Secure; path=/; domain=baidu.com", false, "", false, false},
                                           SetCase{"a public suffix with a trailing dot", "https://evil.com.cn./x", "a",
                                                   "v; domain=com.cn.", false, "", false, false},
                                           SetCase{"a trailing dot on the host", "https://zhidao.baidu.com./x", "a",
                                                   "v; domain=baidu.com", false, "", false, false},
                                           SetCase{"__Secure- with Secure", "https://zhidao.baidu.com/", "__Secure-a",
                                                   "v; Secure", true, "zhidao.baidu.com", true, true}),
                         [](const ::testing::TestParamInfo<SetCase>& param) {
                           // Parameter names must be alphanumeric or '_', so each other character
                           // becomes '_'. For example, "__Host- without Secure" becomes
                           // "__Host__without_Secure".
                           std::string name;
                           // The cast to unsigned char keeps isalnum defined for bytes above 127.
                           for (char c : std::string(param.param.what))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// For http to a host that is not this machine, the scheme becomes https and an explicit :80 is
// dropped, while any other port is kept. Loopback names and addresses, https and other schemes
// come back unchanged. An upper-case scheme comes back lower-case once upgraded.
TEST(UpgradedUrlTest, ClearTextLeavesForThisMachineOnly) {
  struct Case {
    const char* url;
    const char* upgraded;
  };
  // The host is read after any user-info and before the path, so an address found in user-info or
  // a query string does not count as local.
  const Case cases[] = {
      {"http://zhidao.baidu.com/uhome/answer?pn=0", "https://zhidao.baidu.com/uhome/answer?pn=0"},
      {"HTTP://zhidao.baidu.com:80/submit/user", "https://zhidao.baidu.com/submit/user"},
      {"http://zhidao.baidu.com:8080/x", "https://zhidao.baidu.com:8080/x"},
      {"http://user@wappass.baidu.com:80/p", "https://user@wappass.baidu.com/p"},
      {"http://[2001:db8::1]:80/p", "https://[2001:db8::1]/p"},
      {"http://127.0.0.1:8123/uhome/answer", "http://127.0.0.1:8123/uhome/answer"},
      {"http://localhost/x", "http://localhost/x"},
      {"http://[::1]:80/x", "http://[::1]:80/x"},
      {"https://zhidao.baidu.com/x", "https://zhidao.baidu.com/x"},
      {"ftp://zhidao.baidu.com/x", "ftp://zhidao.baidu.com/x"},
      // The host is what follows the user-info: "127.0.0.1:x@" is no local address.
      {"http://127.0.0.1:x@zhidao.baidu.com/p", "https://127.0.0.1:x@zhidao.baidu.com/p"},
      {"http://zhidao.baidu.com:x@127.0.0.1:80/p", "http://zhidao.baidu.com:x@127.0.0.1:80/p"},
      {"http://[2001:db8::1]/p?q=http://127.0.0.1/", "https://[2001:db8::1]/p?q=http://127.0.0.1/"},
  };
  // The input URL is streamed on failure so each failing case names itself.
  for (const Case& c : cases) EXPECT_EQ(inet::UpgradedUrl(c.url), c.upgraded) << c.url;
}

}  // namespace
