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
  std::string idsFile;
  bool dryRun = false;
  bool yes = false;
  double pace = 0;
  bool autoSlow = false;
};

// Parses and checks the command line. Help, errors and notes go to the
// context's streams; nullopt with `exitCode` set when the program should end
// here (after --help, or on a usage error).
std::optional<CliOptions> ParseCommandLine(int argc, const char* const* argv, CliContext& context, int& exitCode);
