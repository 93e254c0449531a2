#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one reading of an address for every use (the host a request goes to,
// the host a cookie belongs to, the host shown in a reason, whether an
// address is the login page): libcurl's URL parser reads the scheme and the
// authority, so that user-info ("https://wappass.baidu.com:x@evil.example/"
// is evil.example's), IPv6 brackets and ports are read as a browser reads
// them. The path and query are the address's own bytes after the authority.
namespace inet {

struct UrlParts {
  std::string scheme;  // lower case
  std::string host;    // lower case; an IPv6 address in its brackets ("[::1]")
  int port = 0;        // the one the address names, else its scheme's (80, 443), else 0
  bool portNamed = false;
  // Everything after the authority as it stands, starting with "/" ("/"
  // alone when nothing follows): path, query and fragment.
  std::string pathAndQuery;
};

// Nothing when the text is no address with a host. An address without
// "scheme://" is read as http ("example.com:8080/p").
std::optional<UrlParts> ParseUrl(std::string_view url);

// The host of an address as ParseUrl reads it; empty when it does not parse.
std::string HostOfAddress(std::string_view url);

// A reply that ended at `answered` came from the host `asked` names: the same
// host and the same port, where the transport's own upgrade of an http
// address to https (80 to 443) counts as the same. False when either does
// not parse.
bool SameHostAndPort(std::string_view asked, std::string_view answered);

}  // namespace inet
