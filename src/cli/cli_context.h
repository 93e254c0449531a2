#pragma once

#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "cli/cli_messages.h"

// What the terminal front end gets from its process: the standard streams,
// whether they are terminals, and the cookie variable. The program passes its
// own; tests pass strings.
struct CliContext {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool inIsTerminal = false;
  bool errIsTerminal = false;
  std::optional<std::string> cookieVariable;  // QUILLMERE_COOKIE
  Language language = Language::English;
  bool outIsTerminal = false;
  // The terminal's width in cells when standard output is one, else 0.
  int terminalColumns = 0;  // of the program's own lines
  // The width of the terminal on standard error, asked at each redraw of the
  // progress line; unset: standard error's own terminal.
  std::function<int()> errColumns = nullptr;
};

// Exit codes.
constexpr int kExitDone = 0;        // everything asked succeeded
constexpr int kExitSomeFailed = 1;  // a row failed, the list was cut short, or a file could not be written
constexpr int kExitUsage = 2;       // the command line, the input files or the session are not usable
