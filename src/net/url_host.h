#pragma once

#include <string>

namespace inet {

// The host of an absolute URL as the transport itself reads it (libcurl's URL
// parser): lower-cased, without user-info or port, an IPv6 address in
// brackets. Empty when the URL does not parse or names no host.
std::string UrlHost(const std::string& url);

}  // namespace inet
