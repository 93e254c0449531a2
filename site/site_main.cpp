#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "site/fault_list.h"
#include "site/stand_in_site.h"

namespace {

// More answers than this is a typing slip, not a test: the account is built in memory.
constexpr int kMostAnswers = 1000000;

// Writes the PEM to `path`, or to a new file under /tmp when `path` is empty;
// returns the file's path, empty on failure.
std::string WriteCertificate(const std::string& pem, std::string path) {
  int fd = -1;
  if (path.empty()) {
    char name[] = "/tmp/quillmere-site-XXXXXX.pem";
    fd = mkstemps(name, 4);
    path = name;
  } else {
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (fd < 0) return {};
  const bool whole = write(fd, pem.data(), pem.size()) == static_cast<ssize_t>(pem.size());
  return close(fd) == 0 && whole ? path : std::string();
}

}  // namespace

// Serves one account on 127.0.0.1 until SIGINT or SIGTERM. A tool for tests and
// the demo: what it cannot handle at start ends it, exception and all.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  CLI::App app{"The stand-in site: serves one account on 127.0.0.1 until interrupted.", "quillmere-site"};
  int answers = 100;
  int port = 0;
  bool demo = false;
  std::string faultList;
  bool tls = false;
  std::string certOut;
  app.add_option("--answers", answers, "answers of the generated account \"user\" / \"secret\"")
      ->check(CLI::Range(0, kMostAnswers));
  app.add_flag("--demo", demo, "the demo account \"demo\" / \"demo\" instead");
  app.add_option("--port", port, "port on 127.0.0.1 (0: a free one)")->check(CLI::Range(0, 65535));
  app.add_option(
      "--fault", faultList,
      "faults, separated by \";\": KIND PATH [pn=OFFSET] [times=N] [ms=N] [status=N] [bytes=N]; "
      "KIND: latency, stall, reset, wrongcounts, error, redirect, hugeheaders, drop, close, samepage, extracode, drip");
  app.add_flag("--tls", tls, "also serve TLS, with a certificate made now; prints its port and the certificate's file");
  app.add_option("--cert-out", certOut, "write the certificate (PEM) to this file instead of a new one under /tmp")
      ->needs("--tls");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  std::vector<site::FaultEntry> faults;
  std::string error;
  if (!site::ParseFaultList(faultList, faults, error)) {
    std::fprintf(stderr, "quillmere-site: --fault: %s\n", error.c_str());
    return 2;
  }

  // Block the stop signals before any thread starts, then wait for one of them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  site::StandInSite server;
  site::Account account =
      demo ? site::StandInSite::DemoAccount() : site::StandInSite::GenerateAccount("user", "secret", answers);
  std::string name = account.name;
  std::string password = account.password;
  server.AddAccount(std::move(account));
  for (const site::FaultEntry& fault : faults) server.SetFault(fault.path, fault.fault);
  if (!server.Start(port)) {
    std::fprintf(stderr, "quillmere-site: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    return 1;
  }
  std::string certificatePath;
  if (tls) {
    if (!server.StartTls(0)) {
      std::fprintf(stderr, "quillmere-site: cannot serve TLS on 127.0.0.1\n");
      return 1;
    }
    certificatePath = WriteCertificate(server.CertificatePem(), certOut);
    if (certificatePath.empty()) {
      std::fprintf(stderr, "quillmere-site: cannot write the certificate: %s\n", std::strerror(errno));
      return 1;
    }
  }
  std::printf("port %d\naccount %s\npassword %s\ncookie %s=%s\n", server.Port(), name.c_str(), password.c_str(),
              server.SessionCookieName().c_str(), server.Session(name).c_str());
  if (tls) std::printf("tls-port %d\ncertificate %s\n", server.TlsPort(), certificatePath.c_str());
  for (const site::FaultEntry& fault : faults) std::printf("fault %s\n", fault.text.c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  server.Stop();
  return 0;
}
