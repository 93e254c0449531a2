#include "http/request_address.h"

#include <optional>

#include "net/url_parts.h"

// The URL parts come from the transport's one URL parser: user-info, IPv6
// brackets and ports are read as a browser reads them, and an address it
// cannot read has no host (the request is then never made).
Text HostOfUrl(const Text& url) {
  return inet::HostOfAddress(url);
}

Text PathOfUrl(const Text& url) {
  const std::optional<inet::UrlParts> parts = inet::ParseUrl(url);
  return parts ? parts->pathAndQuery : Text("/");
}

int PortOfUrl(const Text& url) {
  const std::optional<inet::UrlParts> parts = inet::ParseUrl(url);
  return parts ? parts->port : 0;
}

int SecurePortOfUrl(const Text& url) {
  const std::optional<inet::UrlParts> parts = inet::ParseUrl(url);
  return parts && parts->scheme == "https" && parts->portNamed ? parts->port : 443;
}
