// A whole terminal run over TLS against a stand-in site that runs outside
// this process: on Windows (under Wine) the stand-in cannot be built, so the
// test runner starts the Linux one and says where it is:
//   QUILLMERE_OUTSIDE_TLS_PORT  its TLS port on 127.0.0.1
//   QUILLMERE_OUTSIDE_CERT      its certificate (PEM), the only one trusted
//   QUILLMERE_OUTSIDE_COOKIE    the demo account's session cookie, name=value
// The site's host names are sent there, so the run uses the program's own
// configuration of the real site.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_program.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "net/routing.h"
#include "settings/settings_scope.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class OutsideSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = Variable("QUILLMERE_OUTSIDE_TLS_PORT");
    cookie_ = Variable("QUILLMERE_OUTSIDE_COOKIE");
    const std::string certificate = Variable("QUILLMERE_OUTSIDE_CERT");
    if (port_.empty() || cookie_.empty() || certificate.empty()) GTEST_SKIP() << "no outside stand-in site given";
    std::ifstream file(certificate, std::ios::binary);
    std::ostringstream pem;
    pem << file.rdbuf();
    ASSERT_NE(pem.str().find("BEGIN CERTIFICATE"), std::string::npos) << certificate;
    inet::EnsureReady();
    inet::Routing routing;
    for (const char* host : {"zhidao.baidu.com", "wappass.baidu.com", "wapiknow.baidu.com"}) {
      routing.connectTo.push_back(std::string(host) + ":443:127.0.0.1:" + port_);
    }
    routing.trustedCertificatePem = pem.str();
    inet::SetRouting(routing);
  }

  struct Outcome {
    int code;
    std::string out;
    std::string err;
  };

  Outcome Run(std::vector<std::string> args) {
    args.insert(args.begin(), "quillmere-cli");  // no --site-host: the real site's addresses
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    CliContext context{in, out, err, false, false, cookie_};
    const int code = RunCli(static_cast<int>(argv.size()), argv.data(), context);
    return {code, out.str(), err.str()};
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
  }

  SettingsScope settings_;  // puts back the routing and the cookie store
  std::string port_;
  std::string cookie_;
};

TEST_F(OutsideSiteTest, ListsThenHidesByKeywordOverTls) {
  const Outcome before = Run({"list", "--format", "csv"});
  ASSERT_EQ(before.code, 0) << before.err;
  const int phones = Count(before.out, "手机");
  ASSERT_GT(phones, 0) << before.out;

  const Outcome hidden = Run({"hide", "--keywords", "手机", "--yes"});
  ASSERT_EQ(hidden.code, 0) << hidden.out << hidden.err;

  // The site itself no longer lists them; every other answer stays.
  const Outcome after = Run({"list", "--format", "csv"});
  ASSERT_EQ(after.code, 0) << after.err;
  EXPECT_EQ(Count(after.out, "手机"), 0) << after.out;
  EXPECT_EQ(Count(after.out, "\r\n"), Count(before.out, "\r\n") - phones) << after.out;
}

// The runner also makes a certificate of its own for the same names: trusted
// in place of the site's, it must make the site's refused.
TEST_F(OutsideSiteTest, RefusesTheSiteWhenAnotherCertificateIsTheTrustedOne) {
  const std::string other = Variable("QUILLMERE_OUTSIDE_OTHER_CERT");
  if (other.empty()) GTEST_SKIP() << "no other certificate given";
  std::ifstream file(other, std::ios::binary);
  std::ostringstream pem;
  pem << file.rdbuf();
  ASSERT_NE(pem.str().find("BEGIN CERTIFICATE"), std::string::npos) << other;
  inet::Routing routing = inet::SetRouting({});
  routing.trustedCertificatePem = pem.str();
  inet::SetRouting(routing);
  const Outcome refused = Run({"list", "--format", "csv"});
  EXPECT_NE(refused.code, 0) << refused.out;
  // At most the header: not one answer read over the refused connection.
  EXPECT_LE(Count(refused.out, "\r\n"), 1) << refused.out;
}

}  // namespace
