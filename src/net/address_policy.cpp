/*
 * Checks hosts, rewrites addresses and reads the environment for the transport. Unbracketed
 * removes one outer pair of brackets before a host reaches the IPv4 and IPv6 parsers. UpgradedUrl
 * changes the scheme by splicing text: it keeps the address's own authority and tail, and uses
 * ParseUrl only to leave unparsable and loopback addresses unchanged.
 */
#include "net/address_policy.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "net/system_net.h"
#include "net/url_parts.h"
#include "text/gbk_text.h"

namespace inet {

namespace {

std::string Unbracketed(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

bool IsAddressLiteral(const std::string& host) {
  const std::string bare = Unbracketed(host);
  unsigned char buffer[16];
  unsigned char four[4];
  return inet::ParseIpv4(bare, four) || inet::ParseIpv6(bare, buffer);
}

bool IsLoopbackHost(const std::string& host) {
  const std::string bare = AsciiLower(Unbracketed(host));
  if (bare == "localhost" || bare == "::1") return true;
  unsigned char address[4];
  return inet::ParseIpv4(bare, address) && address[0] == 127;
}

std::string UpgradedUrl(const std::string& url) {
  if (url.size() < 7 || AsciiLower(url.substr(0, 7)) != "http://") return url;
  const std::optional<UrlParts> parts = ParseUrl(url);
  if (!parts || IsLoopbackHost(parts->host)) return url;
  const size_t authorityEnd = std::min(url.find_first_of("/?#", 7), url.size());
  std::string authority = url.substr(7, authorityEnd - 7);
  // The named port ends the authority (after an IPv6 address's "]").
  if (parts->portNamed && parts->port == 80) authority.erase(authority.rfind(':'));
  return "https://" + authority + url.substr(authorityEnd);
}

std::string NoProxyList() {
  std::string list = "127.0.0.1,localhost,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const std::string value = EnvironmentValue(name);
    if (value.empty()) continue;
    // A value of "*" replaces the whole list. Otherwise the first variable that is set, lowercase
    // name first, goes in front of the loopback names, and the other variable is not read.
    if (value == "*") return "*";
    return value + "," + list;
  }
  return list;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace inet
