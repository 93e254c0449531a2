/*
 * Renders the fetched rows as a terminal table, CSV or JSON, and holds the UTF-8 helpers they
 * share. The table converts each GBK cell to UTF-8, escapes control characters and measures cells
 * in terminal columns; when it is given a width, it cuts only the title column. JSON is written by
 * hand with JsonString. CSV goes through the window's export. The helpers walk UTF-8 with ICU's
 * U8_NEXT, which yields a negative code point for a malformed sequence.
 */
#include "cli/answer_listing.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstdio>

#include "cli/code_point_width.h"
#include "export/answer_export.h"
#include "text/fixed_texts.h"

namespace {

// The columns the table shows, in the window's order; the status column is
// left out (every listed row reads 获取成功).
constexpr std::array<int, 4> kTableColumns{0, 1, 2, 3};

// Titles narrower than this are not cut further: a line that wraps reads better than a title of
// two characters.
constexpr int kNarrowestTitle = 12;
constexpr int kColumnGap = 2;
constexpr size_t kTitleColumn = 1;

// The first pass converts, escapes and measures every cell and keeps each column's widest. The
// second pass pads each cell to its column width plus the gap. The last cell is not padded, so no
// line ends in spaces.
std::string Table(const std::vector<MemoryWindowServices::Row>& rows, int width) {
  std::vector<std::array<std::string, kTableColumns.size()>> lines;
  lines.reserve(rows.size() + 1);
  std::array<std::string, kTableColumns.size()> header;
  for (size_t i = 0; i < kTableColumns.size(); ++i) header[i] = Utf8FromGbk(fixed::ColumnHeader(kTableColumns[i]));
  lines.push_back(header);
  for (const auto& row : rows) {
    std::array<std::string, kTableColumns.size()> line;
    for (size_t i = 0; i < kTableColumns.size(); ++i) {
      line[i] = TerminalSafe(Utf8FromGbk(row.cells[static_cast<size_t>(kTableColumns[i])]));
    }
    lines.push_back(std::move(line));
  }
  std::vector<std::array<int, kTableColumns.size()>> widths(lines.size());
  std::array<int, kTableColumns.size()> columnWidth{};
  for (size_t l = 0; l < lines.size(); ++l) {
    for (size_t i = 0; i < kTableColumns.size(); ++i) {
      widths[l][i] = DisplayWidth(lines[l][i]);
      columnWidth[i] = std::max(columnWidth[i], widths[l][i]);
    }
  }
  // The title gets what the other columns and gaps leave, never under kNarrowestTitle. For
  // example, width 80 with other columns of 4, 10 and 8 cells and 3 gaps of 2 leaves 80 − 28 = 52.
  // Only wider titles are cut.
  if (width > 0) {
    int others = kColumnGap * static_cast<int>(kTableColumns.size() - 1);
    for (size_t i = 0; i < kTableColumns.size(); ++i) others += i == kTitleColumn ? 0 : columnWidth[i];
    const int titleWidth = std::max(width - others, kNarrowestTitle);
    if (columnWidth[kTitleColumn] > titleWidth) {
      for (size_t l = 0; l < lines.size(); ++l) {
        if (widths[l][kTitleColumn] <= titleWidth) continue;
        lines[l][kTitleColumn] = CutToWidth(lines[l][kTitleColumn], titleWidth);
        // A cut can end a cell short when a wide character does not fit, so the cell is measured
        // again for the padding.
        widths[l][kTitleColumn] = DisplayWidth(lines[l][kTitleColumn]);
      }
      columnWidth[kTitleColumn] = titleWidth;
    }
  }
  std::string out;
  out.reserve(rows.size() * 120);
  for (size_t l = 0; l < lines.size(); ++l) {
    for (size_t i = 0; i < kTableColumns.size(); ++i) {
      out += lines[l][i];
      if (i + 1 == kTableColumns.size()) break;
      out.append(static_cast<size_t>(columnWidth[i] - widths[l][i] + kColumnGap), ' ');
    }
    out += '\n';
  }
  return out;
}

// An empty list gives "[]" with no inner line break.
std::string Json(const std::vector<MemoryWindowServices::Row>& rows) {
  std::string out = "[";
  out.reserve(rows.size() * 160 + 4);
  for (size_t r = 0; r < rows.size(); ++r) {
    const auto& cells = rows[r].cells;
    out += r == 0 ? "\n  " : ",\n  ";
    // The ID column holds the row number the fetch wrote: a JSON number.
    const bool number = !cells[0].empty() && cells[0].find_first_not_of("0123456789") == Text::npos;
    out += "{\"row\": " + (number ? cells[0] : JsonString(Utf8FromGbk(cells[0])));
    out += ", \"title\": " + JsonString(Utf8FromGbk(cells[1]));
    out += ", \"answerId\": " + JsonString(Utf8FromGbk(cells[2]));
    out += ", \"checkCode\": " + JsonString(Utf8FromGbk(cells[3]));
    out += ", \"status\": " + JsonString(Utf8FromGbk(cells[4])) + "}";
  }
  out += rows.empty() ? "]\n" : "\n]\n";
  return out;
}

}  // namespace

// CSV here carries no failure reasons. The return after the switch covers only a value outside the
// enum.
std::string AnswerListing(const std::vector<MemoryWindowServices::Row>& rows, ListFormat format, int width,
                          bool forTerminal) {
  switch (format) {
    case ListFormat::Table:
      return Table(rows, width);
    case ListFormat::Csv:
      return ListCsv(rows, {}, forTerminal);
    case ListFormat::Json:
      return Json(rows);
  }
  return {};
}

// A malformed sequence counts as one cell. U8_NEXT always advances, so the loop ends.
int DisplayWidth(std::string_view utf8) {
  int width = 0;
  int32_t i = 0;
  const auto length = static_cast<int32_t>(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    width += c < 0 ? 1 : CodePointWidth(c);
  }
  return width;
}

// Whole code points are kept while they fit in `cells` minus the ellipsis's width. `kept` is the
// byte offset after the last one kept, so a character is never split. When the ellipsis alone
// exceeds `cells`, only the ellipsis returns.
std::string CutToWidth(std::string_view utf8, int cells) {
  if (DisplayWidth(utf8) <= cells) return std::string(utf8);
  constexpr std::string_view kEllipsis = "…";
  const int room = cells - DisplayWidth(kEllipsis);
  int used = 0;
  int32_t i = 0;
  int32_t kept = 0;
  const auto length = static_cast<int32_t>(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    const int cell = c < 0 ? 1 : CodePointWidth(c);
    if (used + cell > room) break;
    used += cell;
    kept = i;
  }
  return std::string(utf8.substr(0, static_cast<size_t>(std::max(kept, 0)))) + std::string(kEllipsis);
}

// `start` marks where the code point began, so a printable one is copied as its original bytes.
// Each escape fits the 8-byte buffer.
std::string TerminalSafe(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  int32_t i = 0;
  const auto length = static_cast<int32_t>(utf8.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
  while (i < length) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    char escaped[8];
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned>(c));
      out += escaped;
    } else if (c >= 0x80 && c < 0xA0) {
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out.append(utf8.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
    }
  }
  return out;
}

// Works byte by byte. Bytes of 0x80 and up pass through, so multibyte UTF-8 stays intact. Only the
// quote, the backslash and bytes below 0x20 are escaped; DEL passes, which JSON allows.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (const char c : utf8) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

// A failure reason is looked up by the row's index in `rows`, so the map's keys must be those
// positions. A row counts as ticked only when its check is 1.
std::string ListCsv(const std::vector<MemoryWindowServices::Row>& rows, const std::map<int, Text>& failureReasons,
                    bool forTerminal) {
  // The escapes are ASCII: back in GBK they are the same bytes.
  const auto shown = [forTerminal](const Text& cell) {
    return forTerminal ? GbkFromUtf8(TerminalSafe(Utf8FromGbk(cell))) : cell;
  };
  std::vector<ExportRow> exportRows;
  exportRows.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    ExportRow exportRow;
    for (size_t column = 0; column < exportRow.cells.size(); ++column) {
      exportRow.cells[column] = shown(rows[i].cells[column]);
    }
    exportRow.ticked = rows[i].check == 1;
    if (const auto reason = failureReasons.find(static_cast<int>(i)); reason != failureReasons.end()) {
      exportRow.failureReason = shown(reason->second);
    }
    exportRows.push_back(std::move(exportRow));
  }
  return AnswerListCsv(exportRows);
}
