// Started by process_hardening_test with a session and a key log in its
// environment: takes the start-up steps as the programs do, then says what
// it and a child of its own see, one "name=value" a line.
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/process_hardening.h"

int main() {
  HardenProcess();
  const std::optional<std::string> cookie = TakeSecretVariable("QUILLMERE_COOKIE");
  std::cout << "cookie=" << cookie.value_or("(none)") << "\n";

  // (This kernel's /proc/self/status has no line for it.)
  std::cout << "dumpable=" << prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) << "\n";
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  std::cout << "core=" << core.rlim_cur << "/" << core.rlim_max << "\n";

  std::ifstream environ("/proc/self/environ", std::ios::binary);
  const std::string record((std::istreambuf_iterator<char>(environ)), std::istreambuf_iterator<char>());
  std::cout << "record-holds-cookie=" << (cookie && record.find(*cookie) != std::string::npos) << "\n";
  std::cout << "keylog=" << (std::getenv("SSLKEYLOGFILE") ? "set" : "unset") << "\n";
  std::cout << "variable=" << (std::getenv("QUILLMERE_COOKIE") ? "set" : "unset") << "\n" << std::flush;
  // A child: its core limit, and whether either variable reached it.
  return std::system(
      "echo child-core=$(ulimit -c); echo child-sees=$(env | grep -c -e SSLKEYLOGFILE -e QUILLMERE_COOKIE)");
}
