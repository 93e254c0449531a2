#pragma once

#include <string>

#include "net/routing.h"
#include "site/stand_in_site.h"

// The real site's host names sent to this machine: port 443 to the stand-in's
// TLS listener (its certificate trusted), port 80 to `plainPort`, where a test
// listens for anything sent in clear.
inline inet::Routing RoutingToStandIn(const site::StandInSite& site, int plainPort) {
  const std::string tls = "127.0.0.1:" + std::to_string(site.TlsPort());
  const std::string clear = "127.0.0.1:" + std::to_string(plainPort);
  inet::Routing routing;
  for (const char* host : {"zhidao.baidu.com", "wappass.baidu.com", "wapiknow.baidu.com", "sib.baidu.com"}) {
    routing.connectTo.push_back(std::string(host) + ":443:" + tls);
    routing.connectTo.push_back(std::string(host) + ":80:" + clear);
  }
  routing.trustedCertificatePem = site.CertificatePem();
  return routing;
}
