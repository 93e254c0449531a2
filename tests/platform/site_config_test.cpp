/*
 * Checks the addresses built from the site configuration: the default SiteConfig's login address
 * byte for byte, then the answer page, hide endpoint and login address after SetSite switches to a
 * loopback or a named configuration on another port.
 */
#include "platform/site_config.h"

#include <gtest/gtest.h>

namespace {

TEST(SiteConfigTest, LoginAddressOfTheRealSiteIsByteExact) {
  SiteConfig real;
  const std::string id = real.visitorId;
  // The visitor id is 32 upper-case hex digits; it appears twice in the login address, once
  // percent-encoded inside the u parameter and once plain.
  ASSERT_EQ(id.size(), 32u);
  for (char c : id) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
  EXPECT_EQ(LoginAddress(real),
            "https://wappass.baidu.com/passport?login&tpl=zd&u=https%3A%2F%2Fwapiknow.baidu.com"
            "%2F%3Fssid%3D0%26from%3D0%26bd_page_type%3D1%26uid%3D" +
                id +
                "%26pu%3Dsz%2540224_220%26idx%3D20000%26itj%3D24"
                "&from=0&regtype=1&ssid=0&uid=" +
                id + "&pu=sz%40224_220%2Cos%40&bd_page_type=1&init=middle&step=1");
}

TEST(SiteConfigTest, PagesAndEndpointOnTheConfiguredHost) {
  // SetSite changes shared state, so the current site is saved here and put back at the end.
  SiteConfig saved = Site();
  // The real site over https alone: the session cookie never crosses the network in clear.
  EXPECT_EQ(AnswerPageUrl(50), "https://zhidao.baidu.com/uhome/answer?filter=1&pn=50");
  EXPECT_EQ(HideEndpointUrl(), "https://zhidao.baidu.com/submit/user");
  SetSite(LocalSiteConfig(8123));
  EXPECT_EQ(AnswerPageUrl(0), "http://127.0.0.1:8123/uhome/answer?filter=1&pn=0");
  EXPECT_EQ(HideEndpointUrl(), "http://127.0.0.1:8123/submit/user");
  SetSite(NamedSiteConfig(8443));
  EXPECT_EQ(AnswerPageUrl(0), "https://zhidao.baidu.com:8443/uhome/answer?filter=1&pn=0");
  // rfind at position 0 tests for a prefix only: the named configuration keeps https and puts its
  // port on the login host as well.
  EXPECT_EQ(
      LoginAddress(Site()).rfind("https://wappass.baidu.com:8443/passport?login&tpl=zd&u=https%3A%2F%2Fwapiknow", 0),
      0u);
  SetSite(saved);
}

}  // namespace
