#pragma once

// The export layer: the list as a CSV file.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/gbk_text.h"

// One list row as the user sees it: the five column texts (GBK), its tick and,
// for a row that failed to hide, the reason in words (GBK).
struct ExportRow {
  std::array<Text, 5> cells;
  bool ticked = false;
  Text failureReason;
};

// The list as a CSV file that spreadsheets on Windows and Linux open in
// Chinese: UTF-8 with a byte-order mark, CRLF line ends, fields quoted where
// RFC 4180 asks (a comma, a quote, a line break; quotes doubled). The header
// row is the five column headers, "勾选" (1/0) and "失败原因". Texts are as in
// the list, byte for byte in meaning: entities and markup untouched. A GBK
// byte that stands for no character becomes U+FFFD. A cell that begins with
// "=", "+", "-", "@", TAB or CR gets a leading "'", so that a spreadsheet
// shows it as text instead of running it as a formula.
std::string AnswerListCsv(const std::vector<ExportRow>& rows);

// The records of a CSV text (RFC 4180: quoted fields may hold commas, quotes
// and line breaks; CRLF or LF ends a record). A leading byte-order mark is
// skipped. nullopt when a quoted field is never closed.
std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text);

// Writes `bytes` to `path` whole or not at all: a temporary file beside it,
// flushed to disk, then renamed over the target; a file replaced so keeps its
// permission bits. Returns an empty string on success, otherwise the path and
// what went wrong in Chinese words (UTF-8), and leaves no file behind.
std::string WriteFileWhole(const std::string& path, std::string_view bytes);

// A system error number in Chinese words (UTF-8); an unusual one keeps the
// system's own words beside its number.
std::string ErrorInWords(int error);
