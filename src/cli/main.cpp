#include <cstdlib>
#include <iostream>
// After a C++ header, which says whether the C library is glibc.
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/cli_program.h"
#include "cli/console.h"
#include "cli/interrupt_watch.h"
#include "platform/process_hardening.h"

int main(int argc, char** argv) {
  // Before the transport or anything else reads the environment.
  HardenProcess();
#if defined(__GLIBC__)
  // Each page comes and goes in buffers of some 100 KB: keep the freed memory
  // for the next page instead of handing it back to the system and faulting
  // it in again, page after page.
  mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
  mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
  // Before any other thread starts: every thread inherits the blocked SIGINT.
  WatchInterrupts();
  std::ios::sync_with_stdio(false);
  PrepareConsole();
  // Read once, then gone from the environment and its record in /proc.
  const std::optional<std::string> cookie = TakeSecretVariable("QUILLMERE_COOKIE");
  CliContext context{std::cin, std::cout,         std::cerr,     IsTerminal(0),    IsTerminal(2),
                     cookie,   SessionLanguage(), IsTerminal(1), TerminalColumns()};
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
  std::vector<const char*> argumentPointers;
  for (const std::string& argument : arguments) argumentPointers.push_back(argument.c_str());
  const int code = RunCli(static_cast<int>(argumentPointers.size()), argumentPointers.data(), context);
  std::cout.flush();
  // Request threads of a stopped run may still be winding down: end without waiting for them.
  std::_Exit(code);
}
