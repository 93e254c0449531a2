#include <pthread.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "site/fault_list.h"
#include "site/stand_in_site.h"

namespace {

// More answers than this is a typing slip, not a test: the account is built in memory.
constexpr int kMostAnswers = 1000000;

}  // namespace

// Serves one account on 127.0.0.1 until SIGINT or SIGTERM.
int main(int argc, char** argv) {
  CLI::App app{"The stand-in site: serves one account on 127.0.0.1 until interrupted.", "quillmere-site"};
  int answers = 100;
  int port = 0;
  bool demo = false;
  std::string faultList;
  app.add_option("--answers", answers, "answers of the generated account \"user\" / \"secret\"")
      ->check(CLI::Range(0, kMostAnswers));
  app.add_flag("--demo", demo, "the demo account \"demo\" / \"demo\" instead");
  app.add_option("--port", port, "port on 127.0.0.1 (0: a free one)")->check(CLI::Range(0, 65535));
  app.add_option("--fault", faultList,
                 "faults, separated by \";\": KIND PATH [pn=OFFSET] [times=N] [ms=N] [status=N] [bytes=N]; "
                 "KIND: latency, stall, reset, wrongcounts, error, redirect, hugeheaders, drop, close");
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
  std::printf("port %d\naccount %s\npassword %s\ncookie %s=%s\n", server.Port(), name.c_str(), password.c_str(),
              server.SessionCookieName().c_str(), server.Session(name).c_str());
  for (const site::FaultEntry& fault : faults) std::printf("fault %s\n", fault.text.c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&signals, &received);
  server.Stop();
  return 0;
}
