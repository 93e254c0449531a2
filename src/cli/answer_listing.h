#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_window_services.h"

enum class ListFormat { Table, Csv, Json };

// The list's rows for the terminal or a file.
//   Table: one line a row under a header line, columns ID, 问题标题, 答案编号,
//          效验码 aligned for a terminal (a CJK character takes two cells);
//          control characters in a cell show as escapes (TerminalSafe).
//   Csv:   the same file as the window's export (AnswerListCsv); for a
//          terminal, control characters in a cell show as the table shows them.
//   Json:  an array of {"row", "title", "answerId", "checkCode", "status"},
//          texts in UTF-8 exactly as listed, escaped where JSON asks.
// With `width` above 0 (a terminal's columns), the table's titles are cut,
// ending in "…", so that each line fits in that many cells. `forTerminal`:
// the listing goes to a terminal, not to a file or a pipe.
std::string AnswerListing(const std::vector<MemoryWindowServices::Row>& rows, ListFormat format, int width = 0,
                          bool forTerminal = false);

// The window's export of the rows, with each failed row's reason (GBK) by
// its index. `forTerminal`: each cell as TerminalSafe shows it, so that the
// site cannot clear, retitle or write to the clipboard of the terminal; a
// file or a pipe gets the exact bytes.
std::string ListCsv(const std::vector<MemoryWindowServices::Row>& rows, const std::map<int, Text>& failureReasons = {},
                    bool forTerminal = false);

// Terminal cells taken by a UTF-8 text: two for East Asian wide and
// full-width characters, none for combining marks and control characters.
int DisplayWidth(std::string_view utf8);

// The longest start of `utf8` that fits in `cells` terminal cells, with "…"
// in its last cell when anything was cut; `utf8` itself when it fits.
std::string CutToWidth(std::string_view utf8, int cells);

// A text from the site as it may go to a terminal: every control character
// (C0 including TAB and line ends, DEL, C1) shown as a C-style escape, so
// that the site cannot move the cursor, recolour or retitle the terminal.
// C0 and DEL become \xNN ("\x1b"), C1 becomes \u00NN ("\u009b"); a
// byte that is no UTF-8 becomes U+FFFD.
std::string TerminalSafe(std::string_view utf8);

// `utf8` as a JSON string literal, quotes included.
std::string JsonString(std::string_view utf8);
