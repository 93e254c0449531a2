// A whole terminal run with the program's own configuration of the real site,
// its host names sent to a stand-in on this machine: TLS on port 443, and a
// plain listener on port 80 that must never hear a thing.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_program.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "net/routing.h"
#include "settings/settings_scope.h"
#include "site/stand_in_site.h"
#include "support/raw_http_server.h"
#include "support/run_recorder.h"
#include "support/site_routing.h"

namespace {

using test_support::RawHttpServer;
using test_support::ScriptedReply;

TEST(CliSecureSiteTest, AListAndAHideSendNothingInClearText) {
  SettingsScope settings;
  inet::EnsureReady();
  site::StandInSite site;
  ASSERT_TRUE(site.StartTls());
  site.AddAccount(site::StandInSite::GenerateAccount("alice", "pw", 40));
  RawHttpServer plain(ScriptedReply::Answer("plain http"));
  inet::SetRouting(RoutingToStandIn(site, plain.Port()));

  auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "quillmere-cli");  // no --site-host: the real site's addresses
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{in, out, err, false, false, site.SessionCookieName() + "=" + site.Session("alice")};
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), context);
    return std::make_pair(code, out.str() + err.str());
  };
  const auto listed = run({"list", "--format", "csv"});
  EXPECT_EQ(listed.first, 0) << listed.second;
  const auto hidden = run({"hide", "--all", "--yes"});
  EXPECT_EQ(hidden.first, 0) << hidden.second;

  int hiddenOnSite = 0;
  for (const auto& answer : site.Answers("alice")) hiddenOnSite += answer.hidden;
  EXPECT_EQ(hiddenOnSite, 40);
  for (const auto& r : site.Requests()) EXPECT_TRUE(r.tls) << r.requestLine;
  EXPECT_TRUE(plain.Requests().empty()) << plain.Requests()[0].requestLine;
  site.Stop();
}

// A certificate that fails, untrusted or expired as a clock 30 days ahead
// sees it: the terminal names it at once, with no try again, sends nothing
// and exits with 1.
TEST(CliSecureSiteTest, ACertificateThatFailsIsNamedAtOnce) {
  SettingsScope settings;
  inet::EnsureReady();
  site::StandInSite site;
  ASSERT_TRUE(site.StartTls());
  site::StandInSite expired;
  ASSERT_TRUE(expired.StartTls(0, -std::chrono::hours(24 * 30)));
  site.AddAccount(site::StandInSite::GenerateAccount("alice", "pw", 40));
  struct Case {
    const char* name;
    int port;
    std::string pem;
  };
  const Case cases[] = {
      {"not trusted", site.TlsPort(), ""},
      {"a clock 30 days ahead", expired.TlsPort(), expired.CertificatePem()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inet::Routing routing;
    routing.connectTo.push_back("zhidao.baidu.com:443:127.0.0.1:" + std::to_string(c.port));
    routing.trustedCertificatePem = c.pem;
    const inet::Routing saved = inet::SetRouting(routing);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"hide", "--all", "--yes"}}) {
      std::vector<const char*> argv{"quillmere-cli"};
      for (const auto& a : command) argv.push_back(a.c_str());
      std::istringstream in;
      std::ostringstream out;
      std::ostringstream err;
      CliContext context{in, out, err, false, false, site.SessionCookieName() + "=" + site.Session("alice")};
      RunRecorderScope run;  // its clock records the waits before any try again
      const int code = RunCli(static_cast<int>(argv.size()), argv.data(), context);
      EXPECT_TRUE(run.clock.Waits().empty());
      EXPECT_EQ(code, 1) << err.str();
      EXPECT_NE(err.str().find("证书无效: "), std::string::npos) << err.str();
      EXPECT_NE(err.str().find("(检查电脑的日期时间, 或代理/安全软件是否在拦截 https)"), std::string::npos);
      EXPECT_EQ(err.str().find("试了 3 次"), std::string::npos) << err.str();
    }
    inet::SetRouting(saved);
    EXPECT_TRUE(site.Requests().empty());
    EXPECT_TRUE(expired.Requests().empty());
  }
  ClearCookies();
  expired.Stop();
  site.Stop();
}

}  // namespace
