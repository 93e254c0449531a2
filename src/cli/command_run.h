#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_context.h"
#include "cli/cli_options.h"
#include "cli/terminal_report.h"
#include "platform/memory_window_services.h"
#include "settings/settings_scope.h"

// The list and hide commands over an in-memory window, with the session's
// cookies. Each returns the exit code.
class CommandRun {
 public:
  CommandRun(CliContext& context, const CliOptions& options, std::vector<std::pair<std::string, std::string>> cookies);
  ~CommandRun();

  int List();
  // `ids`: what --ids listed, if it was given.
  int Hide(const std::vector<std::string>& ids);

 private:
  // The list as the fetch leaves it; false when it was stopped.
  bool Fetch();
  // Hide's steps after the list: tick the rows the options pick (the count
  // ticked), ask (an exit code when the hide goes no further), run it (false
  // when another run holds the program), and the summary (the exit code).
  int TickRows(const std::vector<std::string>& ids);
  std::optional<int> Ask(int ticked, int incomplete);
  bool RunHide();
  int Summarize(bool complete);
  bool Confirm(int ticked);
  // Hands the listing to standard output or writes it whole to the file.
  bool Deliver(const std::string& listing);
  void HintIfNotLoggedIn();
  // What a table may fill: the terminal's width, or 0 (no limit) when standard output is no terminal.
  int TableWidth() const;

  CliContext& context_;
  const CliOptions& options_;
  std::vector<std::pair<std::string, std::string>> cookies_;
  // First made and last gone: one RunCli leaves nothing behind for the next
  // (tests run several in one process).
  SettingsScope settings_;
  MemoryWindowServices window_;
  TerminalReport report_;
};
