#include "net/cookie_rules.h"

#include <curl/curl.h>
#include <libpsl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "net/address_policy.h"
#include "net/system_net.h"
#include "net/url_parts.h"
#include "text/gbk_text.h"

namespace inet {

namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsPublicSuffix(const std::string& domain) {
  const psl_ctx_t* list = psl_builtin();
  // Without the list, a name with no dot in it is the only suffix known for sure.
  if (!list) return domain.find('.') == std::string::npos;
  return psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
}

}  // namespace

std::optional<std::string_view> SetCookieField(std::string_view line) {
  constexpr std::string_view kName = "set-cookie:";
  if (line.size() < kName.size() || AsciiLower(line.substr(0, kName.size())) != kName) return std::nullopt;
  line.remove_prefix(kName.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

bool HasControlBytes(std::string_view text) {
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if ((b < 0x20 && b != '\t') || b == 0x7F) return true;
  }
  return false;
}

std::string TrimCookieText(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") + 1 - first);
}

std::string DefaultCookiePath(const std::string& url) {
  const std::optional<UrlParts> parts = ParseUrl(url);
  if (!parts) return "/";
  const std::string path = parts->pathAndQuery.substr(0, parts->pathAndQuery.find_first_of("?#"));
  const size_t last = path.rfind('/');
  return last == 0 ? std::string("/") : path.substr(0, last);
}

CookieVerdict ReadCookieAttributes(const std::string& attributes, const std::string& host, bool secureOrigin,
                                   long long now, Cookie& cookie) {
  bool maxAgeSeen = false;
  std::string domain;
  size_t at = 0;
  while (at <= attributes.size()) {
    size_t end = attributes.find(';', at);
    if (end == std::string::npos) end = attributes.size();
    const std::string item = attributes.substr(at, end - at);
    at = end + 1;
    const size_t equals = item.find('=');
    const std::string key = AsciiLower(TrimCookieText(item.substr(0, equals)));
    const std::string value = equals == std::string::npos ? std::string() : TrimCookieText(item.substr(equals + 1));
    if (key == "domain") {
      domain = AsciiLower(value);
      if (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
    } else if (key == "path") {
      if (!value.empty() && value.front() == '/') cookie.path = value;
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    } else if (key == "max-age") {
      errno = 0;
      char* stop = nullptr;
      const long long seconds = std::strtoll(value.c_str(), &stop, 10);
      if (value.empty() || *stop != '\0' || errno != 0) continue;
      maxAgeSeen = true;
      // Zero or less removes the cookie: an expiry in the past does that.
      cookie.expires = seconds <= 0 ? 1 : (seconds > LLONG_MAX - now ? LLONG_MAX : now + seconds);
    } else if (key == "expires" && !maxAgeSeen) {
      const time_t when = curl_getdate(value.c_str(), nullptr);
      if (when != -1) cookie.expires = when <= 0 ? 1 : static_cast<long long>(when);
    }
  }

  // "com.cn." is no public suffix to the list, yet names the same domain as
  // "com.cn": a name with a trailing dot sets nothing for a domain.
  if (!domain.empty() && (domain.back() == '.' || (!host.empty() && host.back() == '.'))) return CookieVerdict::Refused;
  if (!domain.empty()) {
    // An address sets cookies for itself alone; a name for itself and the
    // domains above it that are not public suffixes (a public suffix naming
    // the host itself leaves the cookie to the host alone).
    const bool self = domain == host;
    if (!self && (IsAddressLiteral(host) || !EndsWith(host, "." + domain))) return CookieVerdict::Refused;
    const bool suffix = !IsAddressLiteral(host) && IsPublicSuffix(domain);
    if (suffix && !self) return CookieVerdict::Refused;
    if (!suffix && !IsAddressLiteral(host)) {
      cookie.domain = domain;
      cookie.hostOnly = false;
    }
  }
  if (cookie.secure && !secureOrigin) return CookieVerdict::Refused;
  if (cookie.name.rfind("__Secure-", 0) == 0 && !cookie.secure) return CookieVerdict::Refused;
  if (cookie.name.rfind("__Host-", 0) == 0 && (!cookie.secure || !cookie.hostOnly || cookie.path != "/")) {
    return CookieVerdict::Refused;
  }
  return CookieVerdict::Accepted;
}

}  // namespace inet
