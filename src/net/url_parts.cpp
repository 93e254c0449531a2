/*
 * Splits an address into scheme, lower-cased host, port and path with query. Only scheme and
 * authority pass through libcurl's parser, and the rest is kept byte for byte. HostOfAddress and
 * SameHostAndPort both read ParseUrl's result.
 */
#include "net/url_parts.h"

#include <curl/curl.h>

#include <charconv>

#include "net/inet.h"
#include "text/gbk_text.h"

namespace inet {

namespace {

std::string Part(CURLU* parsed, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  std::string value;
  if (curl_url_get(parsed, part, &text, flags) == CURLUE_OK && text) value = text;
  curl_free(text);
  return value;
}

}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view url) {
  std::string address(url);
  const size_t schemeEnd = address.find("://");
  const bool hasScheme = schemeEnd != std::string::npos && schemeEnd > 0 && address.find_first_of("/?#") > schemeEnd;
  if (!hasScheme) address = "http://" + address;
  const size_t authorityAt = address.find("://") + 3;
  // The authority ends at the first "/", "?" or "#", as every reader of
  // addresses agrees; what follows is kept byte for byte (it may hold GBK
  // bytes and blanks that the parser would refuse).
  const size_t authorityEnd = address.find_first_of("/?#", authorityAt);
  std::string rest = authorityEnd == std::string::npos ? std::string() : address.substr(authorityEnd);

  EnsureReady();
  CURLU* parsed = curl_url();
  if (!parsed) return std::nullopt;
  // The trailing "/" gives libcurl an empty path, so no byte of the path or query reaches it.
  const std::string authority = address.substr(0, authorityEnd) + "/";
  std::optional<UrlParts> parts;
  if (curl_url_set(parsed, CURLUPART_URL, authority.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    UrlParts p;
    p.scheme = AsciiLower(Part(parsed, CURLUPART_SCHEME));
    p.host = AsciiLower(Part(parsed, CURLUPART_HOST));
    const std::string named = Part(parsed, CURLUPART_PORT);
    const std::string port = named.empty() ? Part(parsed, CURLUPART_PORT, CURLU_DEFAULT_PORT) : named;
    p.portNamed = !named.empty();
    std::from_chars(port.data(), port.data() + port.size(), p.port);
    // Whatever follows the authority goes after a "/": "?q=1" becomes "/?q=1", and nothing becomes
    // "/".
    p.pathAndQuery = rest.empty() || rest.front() != '/' ? "/" + rest : rest;
    // A parse that yields no host is no address.
    if (!p.host.empty()) parts = std::move(p);
  }
  curl_url_cleanup(parsed);
  return parts;
}

std::string HostOfAddress(std::string_view url) {
  const std::optional<UrlParts> parts = ParseUrl(url);
  return parts ? parts->host : std::string();
}

bool SameHostAndPort(std::string_view asked, std::string_view answered) {
  const std::optional<UrlParts> from = ParseUrl(asked);
  const std::optional<UrlParts> to = ParseUrl(answered);
  if (!from || !to || from->host.empty() || from->host != to->host) return false;
  const auto schemeDefault = [](const UrlParts& parts) { return parts.port == (parts.scheme == "https" ? 443 : 80); };
  return from->port == to->port || (schemeDefault(*from) && schemeDefault(*to));
}

}  // namespace inet
