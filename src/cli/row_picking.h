#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_messages.h"
#include "platform/memory_window_services.h"

// How the terminal front end ticks rows: through the window's own handlers
// where it has one, so the rules are the window's exactly.

// Types the keywords (UTF-8) into the keyword box and runs the 一键选中
// handler. Returns SelectionCount afterwards.
int TickByKeywords(MemoryWindowServices& window, const std::string& keywordsUtf8);

// Types the keywords (UTF-8, separated by ASCII commas) into the keyword box
// and runs the list's 按关键字取消勾选: the ticked rows whose title holds one
// of them are unticked, by the box's rule. Returns the rows unticked.
int UntickByKeywords(MemoryWindowServices& window, const std::string& keywordsUtf8);

// Whether the text is well-formed UTF-8. A file that is not is read as GBK,
// the default of Chinese Windows' older editors and spreadsheets.
bool IsValidUtf8(std::string_view text);

// Ticks the select-all box and runs its handler. Returns the rows ticked.
int TickAll(MemoryWindowServices& window);

// Ticks the rows whose 答案编号 is one of `ids` and sets SelectionCount to
// their number, which it returns. `missing` gets the ids that no row holds
// (already hidden, or not this account's), in the given order.
int TickByIds(MemoryWindowServices& window, const std::vector<std::string>& ids, std::vector<std::string>& missing);

// What a person should hear before keywords are used (UTF-8, one line each):
// an empty keyword (from a leading or doubled comma, or blanks only), which
// the window's rule finds in every title.
std::vector<std::string> KeywordWarnings(const std::string& keywordsUtf8, Language language = Language::English);

// What a person should hear of how the keywords are spelt (UTF-8, one line
// each), for --keywords and --except alike: each keyword that begins or ends
// with a blank (the blank is part of it), and a full-width comma (which
// separates nothing). The window's status line says the same.
std::vector<std::string> KeywordSpellingNotes(const std::string& keywordsUtf8, Language language = Language::English);

// The answer ids of a text: either a CSV whose header row has a 答案编号
// column (an export, edited or not: every record's value in that column; but
// when the file has a 勾选 column and any row is marked 1 there, only the
// marked rows), or a plain list of decimal ids separated by blanks, commas or
// line breaks (lines starting with "#" are comments). Duplicates are dropped,
// order kept. A text that is not valid UTF-8 is read as GBK (a CSV saved by
// a spreadsheet on Chinese Windows).
struct IdList {
  std::vector<std::string> ids;
  std::string error;  // UTF-8; empty when the text was understood
  std::string note;   // UTF-8; what a person should know of how the file was read
};
IdList ParseIdList(std::string_view text, Language language = Language::English);
