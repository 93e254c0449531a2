/*
 * Builds CSV text from export rows and parses CSV text back into records. AnswerListCsv writes the
 * byte-order mark and a header, then each row. A row's text cells go through AsText and then
 * AppendField, which quotes only where needed. ParseCsv walks the text byte by byte, tracking
 * whether it is inside a quoted field.
 */
#include "export/answer_export.h"

#include "text/fixed_texts.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kRecordEnd = "\r\n";

void AppendField(std::string& out, std::string_view utf8) {
  // A field with no comma, quote or line break is written bare.
  if (utf8.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += utf8;
    return;
  }
  out += '"';
  for (char c : utf8) {
    // Each quote is doubled, so a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// A spreadsheet takes a cell that begins with one of these as a formula: a
// title "=HYPERLINK(...)" would be a live link, "@SUM(...)" a calculation. A
// leading apostrophe makes the cell text, as spreadsheet exporters do.
std::string AsText(std::string cell) {
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) {
    cell.insert(0, 1, '\'');
  }
  return cell;
}

void AppendRecord(std::string& out, const std::vector<std::string>& fields) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendField(out, fields[i]);
  }
  out += kRecordEnd;
}

}  // namespace

std::string AnswerListCsv(const std::vector<ExportRow>& rows) {
  std::string out(kByteOrderMark);
  // Only a capacity hint; the string still grows past it as needed.
  out.reserve(rows.size() * 160 + 128);
  std::vector<std::string> fields;
  // Five column headers from the fixed texts, then the tick and reason headers. The tick column
  // holds "1" or "0" and never needs AsText.
  for (int column = 0; column < 5; ++column) fields.push_back(Utf8FromGbk(fixed::ColumnHeader(column)));
  fields.emplace_back("勾选");
  fields.emplace_back("失败原因");
  AppendRecord(out, fields);
  for (const ExportRow& row : rows) {
    fields.clear();
    for (const Text& cell : row.cells) fields.push_back(AsText(Utf8FromGbk(cell)));
    fields.emplace_back(row.ticked ? "1" : "0");
    fields.push_back(AsText(Utf8FromGbk(row.failureReason)));
    AppendRecord(out, fields);
  }
  return out;
}

std::optional<std::vector<std::vector<std::string>>> ParseCsv(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  bool fieldStarted = false;
  size_t i = 0;
  // Closes the current field and then the record; used for both line ends and end of text.
  const auto endRecord = [&] {
    record.push_back(std::move(field));
    field.clear();
    records.push_back(std::move(record));
    record.clear();
    fieldStarted = false;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Inside quotes, a doubled quote stands for one quote character.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          i += 2;
          continue;
        }
        // After a closing quote, bytes up to the next comma or line end join the same field.
        quoted = false;
      } else {
        field += c;
      }
      ++i;
      continue;
    }
    // A quote opens a quoted field only when the field is empty; a quote later in a field is kept
    // as text.
    if (c == '"' && field.empty()) {
      quoted = true;
      fieldStarted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
      fieldStarted = true;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      endRecord();
      ++i;
    } else if (c == '\n') {
      endRecord();
    } else {
      field += c;
      fieldStarted = true;
    }
    ++i;
  }
  if (quoted) return std::nullopt;
  // A last record without a line end still counts, while a trailing line end adds no empty record.
  // For example, "a,b\n" gives one record, "a," gives {"a", ""}, and empty text gives none.
  if (fieldStarted || !field.empty() || !record.empty()) endRecord();
  return records;
}
