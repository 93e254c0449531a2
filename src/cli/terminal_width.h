#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How much room a line takes on a terminal. A line wider than the terminal
// wraps, and a progress line redrawn with "\r" then fills the screen with its
// old copies: it is cut to the width instead.

// The columns a UTF-8 text takes: two for a wide or full-width character (CJK),
// none for a combining mark, one for anything else. The text holds no
// control character (those are escaped before they reach the terminal).
size_t TerminalColumnsOf(std::string_view utf8);

// The text's longest start that takes at most `columns` columns, cut between
// characters, never inside one.
std::string CutToColumns(std::string_view utf8, size_t columns);

// The width in columns of the terminal on standard error, read anew at each
// call (the window may be resized); 0 when it is not a terminal or does not say.
int StandardErrorWidth();
