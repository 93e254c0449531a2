/*
 * Console support for POSIX: the arguments are already UTF-8 and need no preparation, terminal
 * checks and widths come from isatty and the TIOCGWINSZ ioctl, and a line is erased with an escape
 * sequence.
 */
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "cli/console.h"

void PrepareConsole() {}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool IsTerminal(int stream) {
  return isatty(stream) == 1;
}

int TerminalColumns() {
  if (isatty(STDOUT_FILENO) != 1) return 0;
  winsize size{};
  // The window size comes first; COLUMNS is read only when the ioctl fails or reports zero
  // columns, and 0 means the width is unknown.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 0;
}

int StandardErrorWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

Language SessionLanguage() {
  return LanguageFromLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

std::string EraseLine(int /*cells*/) {
  return "\r\x1b[K";
}
