#pragma once

// What the transport asks of the system beyond libcurl: the socket calls it
// makes itself, address parsing, the system's proxy and TLS settings. One
// file for Linux, one for Windows.

#include <cstdint>
#include <string>

namespace inet {

// The text is a dotted IPv4 address, or an IPv6 one; the bytes in `out`.
bool ParseIpv4(const std::string& text, unsigned char (&out)[4]);
bool ParseIpv6(const std::string& text, unsigned char (&out)[16]);

// The kept connection's socket has bytes waiting or was closed by the other end.
bool SocketReadableNow(std::intptr_t socket);

// The proxy the system's own settings name for `scheme` ("http" or "https")
// when the environment names none, as "http://host:port"; empty when there
// is none. On Linux the environment is all there is, and libcurl reads it.
std::string SystemProxy(const std::string& scheme);

// The TLS options (CURLOPT_SSL_OPTIONS) that the system's TLS library needs.
long SystemSslOptions();

}  // namespace inet
