#pragma once

#include <string>
#include <vector>

// Where the transport reaches the site's host names other than through the
// name service, and one more certificate it trusts besides the system's. The
// demo and the tests set it, to serve the site's own names over TLS from a
// stand-in on this machine; the program itself never does, and has no switch
// for it.
namespace inet {

struct Routing {
  // "host:port:address" entries, e.g. "zhidao.baidu.com:8443:127.0.0.1".
  std::vector<std::string> resolve;
  // "host:port:address:port" entries: a connection meant for host:port goes to
  // address:port instead (the request still names host), e.g.
  // "zhidao.baidu.com:443:127.0.0.1:8443".
  std::vector<std::string> connectTo;
  // A PEM certificate trusted in place of the system's authorities; empty:
  // the system's.
  std::string trustedCertificatePem;
};

// Returns the routing before. Call it before any request starts.
Routing SetRouting(const Routing& routing);
Routing CurrentRouting();

}  // namespace inet
