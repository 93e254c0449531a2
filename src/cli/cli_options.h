#pragma once

#include <optional>
#include <string>

#include "cli/cli_context.h"

// What the command line asks for, checked.
struct CliOptions {
  enum class Command { List, Hide };
  Command command = Command::List;
  bool cookieStdin = false;
  std::string siteHost;  // empty: the real site
  std::string format = "table";
  std::string output;
  std::string keywords;
  bool all = false;
  std::string keywordsFile;
  std::string idsFile;
  std::string except;
  std::string exceptFile;
  bool dryRun = false;
  bool yes = false;
  double pace = 0;
  bool autoSlow = false;
};

// Parses and checks the command line. Help, errors and notes go to the
// context's streams; nullopt with `exitCode` set when the program should end
// here (after --help, or on a usage error).
std::optional<CliOptions> ParseCommandLine(int argc, const char* const* argv, CliContext& context, int& exitCode);

// False, after saying why, when keywords (UTF-8) hold a character the site's
// titles cannot hold. For keywords that tick (`ticking`), notes what would
// tick every answer.
bool KeywordsUsable(const std::string& keywords, bool ticking, CliContext& context);
