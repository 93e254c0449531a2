#include <unistd.h>

#include <cstdlib>
#include <iostream>

#include "cli/cli_program.h"
#include "cli/interrupt_watch.h"

int main(int argc, char** argv) {
  // Before any other thread starts: every thread inherits the blocked SIGINT.
  WatchInterrupts();
  std::ios::sync_with_stdio(false);
  const char* cookie = std::getenv("QUILLMERE_COOKIE");
  CliContext context{std::cin,
                     std::cout,
                     std::cerr,
                     isatty(STDIN_FILENO) == 1,
                     isatty(STDERR_FILENO) == 1,
                     cookie ? std::optional<std::string>(cookie) : std::nullopt};
  const int code = RunCli(argc, argv, context);
  std::cout.flush();
  // Request threads of a stopped run may still be winding down: end without waiting for them.
  std::_Exit(code);
}
