/*
 * Parses addresses with inet_pton and asks for readiness with a zero-timeout poll; this side names
 * no system proxy and adds no TLS options.
 */
#include <arpa/inet.h>
#include <poll.h>

#include "net/system_net.h"

namespace inet {

bool ParseIpv4(const std::string& text, unsigned char (&out)[4]) {
  return inet_pton(AF_INET, text.c_str(), out) == 1;
}

bool ParseIpv6(const std::string& text, unsigned char (&out)[16]) {
  return inet_pton(AF_INET6, text.c_str(), out) == 1;
}

// With a zero timeout poll returns at once, and any nonzero result counts as readable.
bool SocketReadableNow(std::intptr_t socket) {
  pollfd idle{static_cast<int>(socket), POLLIN, 0};
  return poll(&idle, 1, 0) != 0;
}

std::string SystemProxy(const std::string& /*scheme*/) {
  return {};
}

long SystemSslOptions() {
  return 0;
}

}  // namespace inet
