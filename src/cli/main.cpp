#include <sys/ioctl.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdlib>
#include <iostream>

#include "cli/cli_program.h"
#include "cli/interrupt_watch.h"
#include "platform/process_hardening.h"

namespace {

// The width of the terminal on standard output, or 0 when it is none.
int TerminalColumns() {
  if (isatty(STDOUT_FILENO) != 1) return 0;
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 0;
}

}  // namespace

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
  // Read once, then gone from the environment and its record in /proc.
  const std::optional<std::string> cookie = TakeSecretVariable("QUILLMERE_COOKIE");
  CliContext context{std::cin,
                     std::cout,
                     std::cerr,
                     isatty(STDIN_FILENO) == 1,
                     isatty(STDERR_FILENO) == 1,
                     cookie,
                     LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG")),
                     isatty(STDOUT_FILENO) == 1,
                     TerminalColumns()};
  const int code = RunCli(argc, argv, context);
  std::cout.flush();
  // Request threads of a stopped run may still be winding down: end without waiting for them.
  std::_Exit(code);
}
