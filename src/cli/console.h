#pragma once

// The terminal as the system offers it to the terminal front end.

#include <string>
#include <vector>

#include "cli/cli_messages.h"

// Makes standard output and error take UTF-8 (on a console, and unchanged as
// bytes into a file or pipe). First thing in main.
void PrepareConsole();

// The command line's arguments in UTF-8, the program's name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Standard input (0), output (1) or error (2) is a terminal.
bool IsTerminal(int stream);

// The width of the terminal on standard output, or 0 when it is none.
int TerminalColumns();

// The width of the terminal on standard error (where the bar is drawn), or 0
// when it is none; asked again at each redraw, so a resized window is heard.
int StandardErrorWidth();

// The language of the user's session (LANG and its kin on Linux, the user's
// display language on Windows).
Language SessionLanguage();

// Moves to the start of the line the cursor is on and blanks its first
// `cells` cells.
std::string EraseLine(int cells);
