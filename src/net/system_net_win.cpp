#include "net/system_net.h"

// The socket headers must come before windows.h.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <winhttp.h>
// clang-format on

#include <curl/curl.h>

#include "net/address_policy.h"
#include "net/header_text.h"

namespace inet {

bool ParseIpv4(const std::string& text, unsigned char (&out)[4]) {
  return inet_pton(AF_INET, text.c_str(), out) == 1;
}

bool ParseIpv6(const std::string& text, unsigned char (&out)[16]) {
  return inet_pton(AF_INET6, text.c_str(), out) == 1;
}

bool SocketReadableNow(std::intptr_t socket) {
  WSAPOLLFD idle{static_cast<SOCKET>(socket), POLLRDNORM, 0};
  return WSAPoll(&idle, 1, 0) != 0;
}

std::string SystemProxy(const std::string& scheme) {
  // The environment's proxy comes first, as on Linux; libcurl reads it.
  const std::string schemeVariable = scheme + "_proxy";
  for (const char* name : {schemeVariable.c_str(), "ALL_PROXY", "all_proxy"}) {
    if (!EnvironmentValue(name).empty()) return {};
  }
  if (scheme == "https" && !EnvironmentValue("HTTPS_PROXY").empty()) return {};
  // Then the user's Internet settings (what the browsers take): "host:port",
  // or "http=host:port;https=host:port".
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return {};
  std::string proxy;
  if (config.lpszProxy != nullptr) {
    std::string list;
    for (const wchar_t* c = config.lpszProxy; *c != L'\0'; ++c) list += *c < 0x80 ? static_cast<char>(*c) : '?';
    proxy = ProxyFor(list, scheme);
    if (!proxy.empty() && proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
  }
  for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
    if (text != nullptr) GlobalFree(text);
  }
  return proxy;
}

long SystemSslOptions() {
  // Windows checks whether a certificate was revoked; a user whose network
  // cannot reach the revocation servers must still get through.
  return CURLSSLOPT_REVOKE_BEST_EFFORT;
}

}  // namespace inet
