#include "platform/site_config.h"

#include <memory>
#include <utility>

#include "text/fixed_texts.h"

namespace {
// Written before threads start, read after: a plain holder is enough.
SiteConfig& Holder() {
  static SiteConfig config;
  return config;
}
}  // namespace

const SiteConfig& Site() {
  return Holder();
}

SiteConfig SetSite(const SiteConfig& config) {
  return std::exchange(Holder(), config);
}

SiteConfig LocalSiteConfig(int port) {
  SiteConfig config;
  config.scheme = "http";
  Text host = "127.0.0.1:" + DecimalText(port);
  config.siteHost = host;
  config.passportHost = host;
  config.wapHost = host;
  config.homePage = "http://" + host + "/publisher/home";
  config.helpPage = "http://" + host + "/publisher/help";
  config.downloadsPage = "http://" + host + "/publisher/downloads";
  return config;
}

SiteConfig NamedSiteConfig(int port) {
  SiteConfig config;
  const Text suffix = ":" + DecimalText(port);
  // The suffix is appended to the default names, so port 8443 adds ":8443" to each host; the three
  // pages are then built from the suffixed site host.
  config.siteHost += suffix;
  config.passportHost += suffix;
  config.wapHost += suffix;
  config.homePage = "https://" + config.siteHost + "/publisher/home";
  config.helpPage = "https://" + config.siteHost + "/publisher/help";
  config.downloadsPage = "https://" + config.siteHost + "/publisher/downloads";
  return config;
}

Text AnswerPageUrl(int pageOffset) {
  // The offset is appended in decimal after the fixed path, so offset 20 makes the URL end in
  // "20".
  return Site().scheme + "://" + Site().siteHost + fixed::AnswerPagePath() + DecimalText(pageOffset);
}

Text HideEndpointUrl() {
  return Site().scheme + "://" + Site().siteHost + fixed::HidePath();
}

Text LoginAddress(const SiteConfig& config) {
  // The return address is written already percent-encoded because it travels inside the u
  // parameter of the login address.
  Text returnAddress = config.scheme + "%3A%2F%2F" + config.wapHost +
                       "%2F%3Fssid%3D0%26from%3D0%26bd_page_type%3D1%26uid%3D" + config.visitorId +
                       "%26pu%3Dsz%2540224_220%26idx%3D20000%26itj%3D24";
  return config.scheme + "://" + config.passportHost + "/passport?login&tpl=zd&u=" + returnAddress +
         "&from=0&regtype=1&ssid=0&uid=" + config.visitorId +
         "&pu=sz%40224_220%2Cos%40&bd_page_type=1&init=middle&step=1";
}
