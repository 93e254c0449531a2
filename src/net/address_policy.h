#pragma once

#include <string>

// Which addresses a request may go to, and how: this machine is the one host
// reached in clear text, every other over https, and the system proxy is
// never used for this machine. The environment the transport reads (the
// proxy variables) is read in one place, EnvironmentValue.
namespace inet {

// 127.0.0.0/8, ::1 and "localhost" (any case, with or without brackets).
bool IsLoopbackHost(const std::string& host);
// An IPv4 or IPv6 address rather than a name.
bool IsAddressLiteral(const std::string& host);

// The site is reached over https alone: an "http://" address of a host that
// is not this machine becomes "https://" (an explicit port 80 becomes the
// default, 443). Everything else is returned as it is.
std::string UpgradedUrl(const std::string& url);

// The hosts that the system proxy is not used for: those the environment
// names (no_proxy, NO_PROXY), and always this machine itself.
std::string NoProxyList();

// The value of an environment variable, empty when it is unset: the one
// place the transport reads the environment.
std::string EnvironmentValue(const char* name);

}  // namespace inet
