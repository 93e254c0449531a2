/*
 * Turns the terminal front end's row choices into ticks in the window's list. Keyword ticking,
 * keyword unticking and select-all set a box in the window and then call the window's handler.
 * Ticking by id walks the list rows directly and sets SelectionCount itself. ParseIdList reads a
 * file of ids: it drops a UTF-8 byte-order mark and reads text that is not UTF-8 as GBK. It then
 * parses the text as CSV or as a plain list, depending on whether the first line holds the id
 * column's header. The keyword warnings and notes only describe the text; they tick nothing.
 */
#include "cli/row_picking.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <unordered_set>

#include "export/answer_export.h"
#include "selection/keyword_checks.h"
#include "selection/selection.h"
#include "text/fixed_texts.h"

namespace {

// The list whose rows are ticked; TickByIds reads each row's id from its column 2.
constexpr Control kList = Control::超级列表框1;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Empty text is not decimal, so an empty field or token is reported as a bad id; signs and inner
// blanks are rejected too.
bool IsDecimal(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string_view Trimmed(std::string_view text) {
  // Only space, tab, carriage return and line feed are stripped; other whitespace stays in the
  // text.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The set decides whether an id is new and the list keeps the first-seen order. Example: 5, 3, 5
// gives 5, 3.
void AddOnce(IdList& list, std::unordered_set<std::string>& seen, std::string id) {
  if (seen.insert(id).second) list.ids.push_back(std::move(id));
}

// `tickColumn` is the 勾选 column, or npos.
IdList FromCsv(const std::vector<std::vector<std::string>>& records, size_t column, size_t tickColumn,
               Language language) {
  // Record 0 is the header and is never read as data. The first bad id stops the reading, and the
  // list is returned with the ids gathered so far plus the error.
  IdList list;
  std::unordered_set<std::string> seen;
  const auto marked = [&](const std::vector<std::string>& record) {
    return tickColumn < record.size() && Trimmed(record[tickColumn]) == "1";
  };
  // An export marks its ticked rows with 1. Once any row is marked, the marks
  // say which rows are meant, not the rows that happen to be in the file.
  bool onlyMarked = false;
  // A first pass only to learn whether any record is marked; it stops at the first mark found.
  if (tickColumn != std::string::npos) {
    for (size_t r = 1; r < records.size() && !onlyMarked; ++r) onlyMarked = marked(records[r]);
  }
  // Counts the records passed over for lacking the mark; the note reports this count.
  size_t left = 0;
  for (size_t r = 1; r < records.size(); ++r) {
    const auto& record = records[r];
    // A blank line in an edited file is no record.
    if (record.size() == 1 && Trimmed(record[0]).empty()) continue;
    if (onlyMarked && !marked(record)) {
      ++left;
      continue;
    }
    // A record too short to reach the id column gives an empty id, which then fails as a bad id.
    const std::string_view id = column < record.size() ? Trimmed(record[column]) : std::string_view();
    if (!IsDecimal(id)) {
      // Record r is reported as r + 1, so the header counts as 1 and the first record as 2.
      list.error = Say(language, Msg::CsvBadId, {std::to_string(r + 1), id});
      return list;
    }
    AddOnce(list, seen, std::string(id));
  }
  if (onlyMarked) {
    list.note = Say(language, Msg::OnlyMarkedRows, {std::to_string(left)});
  }
  return list;
}

// Lines are split on line feeds only. A carriage return left at a line's end is just a separator
// in the token scan, so CRLF text reads the same. Line numbers count from 1.
IdList FromPlainList(std::string_view text, Language language) {
  IdList list;
  std::unordered_set<std::string> seen;
  int lineNumber = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Only a line whose first non-blank character is "#" is skipped; a "#" later in a line is part
    // of a token and fails as a bad id.
    if (Trimmed(line).substr(0, 1) == "#") continue;
    size_t i = 0;
    while (i < line.size()) {
      // A token is a run of characters other than blank, tab, carriage return and comma;
      // separators in a row give no empty token. Example: "12, 34,,56" yields 12, 34 and 56.
      const size_t start = line.find_first_not_of(" \t\r,", i);
      if (start == std::string_view::npos) break;
      size_t stop = line.find_first_of(" \t\r,", start);
      if (stop == std::string_view::npos) stop = line.size();
      const std::string_view token = line.substr(start, stop - start);
      if (!IsDecimal(token)) {
        list.error = Say(language, Msg::ListBadId, {std::to_string(lineNumber), token});
        return list;
      }
      AddOnce(list, seen, std::string(token));
      i = stop;
    }
  }
  return list;
}

}  // namespace

// ICU's U8_NEXT sets c negative for any ill-formed sequence, including one cut off at the end.
// Empty text counts as valid.
bool IsValidUtf8(std::string_view text) {
  int32_t i = 0;
  const auto length = static_cast<int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  while (i < length) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
  }
  return true;
}

// The keyword box holds GBK, so the UTF-8 text is converted first; the result is whatever
// SelectionCount holds once the handler returns.
int TickByKeywords(MemoryWindowServices& window, const std::string& keywordsUtf8) {
  window.SetEditText(Control::编辑框关键字, GbkFromUtf8(keywordsUtf8));
  SelectByKeyword();
  return SelectionCount.load();
}

// Returns the number of rows the handler changed, not SelectionCount.
int UntickByKeywords(MemoryWindowServices& window, const std::string& keywordsUtf8) {
  window.SetEditText(Control::编辑框关键字, GbkFromUtf8(keywordsUtf8));
  return UntickByKeyword().changed;
}

int TickAll(MemoryWindowServices& window) {
  window.SetChecked(Control::选择框全选反选, 1);
  ToggleSelectAll();
  return SelectionCount.load();
}

// Every row is visited. A row whose id is wanted gets ticked and every other row gets unticked.
// The check is written only when it differs. Example: for ids 7, 9, 11 and rows holding 7 and 11,
// two rows are ticked and missing gets 9.
int TickByIds(MemoryWindowServices& window, const std::vector<std::string>& ids, std::vector<std::string>& missing) {
  const std::unordered_set<std::string> wanted(ids.begin(), ids.end());
  std::unordered_set<std::string> found;
  const int rows = window.ListRowCount(kList);
  int ticked = 0;
  for (int row = 0; row < rows; ++row) {
    const Text id = window.ListGetCellText(kList, row, 2);
    const bool tick = wanted.count(id) > 0;
    if (window.ListGetRowCheck(kList, row) != (tick ? 1 : 0)) window.ListSetRowCheck(kList, row, tick ? 1 : 0);
    if (tick) {
      ++ticked;
      found.insert(id);
    }
  }
  // SelectionCount is set here, because the window's handler does not run on this path.
  SelectionCount = ticked;
  missing.clear();
  // missing follows the order of ids, not the order of the rows.
  for (const std::string& id : ids) {
    if (found.count(id) == 0) missing.push_back(id);
  }
  return ticked;
}

// An empty piece outranks a blank one: at most one warning is given, even when both kinds occur.
std::vector<std::string> KeywordWarnings(const std::string& keywordsUtf8, Language language) {
  std::vector<std::string> warnings;
  // The window ticks nothing for an empty text.
  if (keywordsUtf8.empty()) return warnings;
  const std::vector<std::string> pieces = TypedKeywords(keywordsUtf8);
  const bool empty = std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) { return p.empty(); });
  // Blank means non-empty and spaces only; a piece with a tab in it is neither empty nor blank.
  const bool blank = std::any_of(pieces.begin(), pieces.end(), [](const std::string& p) {
    return !p.empty() && p.find_first_not_of(' ') == std::string::npos;
  });
  if (empty) {
    warnings.push_back(Say(language, Msg::KeywordEmpty));
  } else if (blank) {
    warnings.push_back(Say(language, Msg::KeywordBlank));
  }
  return warnings;
}

std::vector<std::string> KeywordSpellingNotes(const std::string& keywordsUtf8, Language language) {
  std::vector<std::string> notes;
  // Adds one note for each keyword with a blank at either end, then one note if a full-width comma
  // appears anywhere.
  for (const std::string& keyword : KeywordsWithOuterBlanks(keywordsUtf8)) {
    // A keyword of blanks only has its own warning.
    if (keyword.find_first_not_of(' ') == std::string::npos) continue;
    notes.push_back(Say(language, Msg::KeywordOuterBlank, {keyword}));
  }
  if (HoldsFullWidthComma(keywordsUtf8)) notes.push_back(Say(language, Msg::KeywordFullWidthComma));
  return notes;
}

IdList ParseIdList(std::string_view text, Language language) {
  // The byte-order mark is removed before the UTF-8 check, so that check sees only the text.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  // A spreadsheet on Chinese Windows saves CSV in GBK, without a byte-order mark. Valid UTF-8 is
  // taken as UTF-8: GBK text of any length is almost never valid UTF-8.
  std::string converted;
  // converted owns the decoded text and text then views it, so converted must outlive every later
  // use of text.
  if (!IsValidUtf8(text)) {
    converted = Utf8FromGbk(text);
    text = converted;
  }
  // The header title is held in GBK, so it is converted for comparison with the text, which is now
  // UTF-8.
  const std::string idHeader = Utf8FromGbk(fixed::ColumnHeader(2));
  const size_t firstLineEnd = text.find('\n');
  // Only the first line decides: if the id title appears anywhere in it, even inside another
  // field, the whole text is parsed as CSV. If firstLineEnd is npos, the whole text counts as the
  // first line.
  if (text.substr(0, firstLineEnd).find(idHeader) != std::string_view::npos) {
    const auto records = ParseCsv(text);
    // An unclosed quote fails the whole file with no ids.
    if (!records) return {{}, Say(language, Msg::CsvUnclosedQuote), {}};
    const auto& header = records->front();
    // Fields are trimmed and then must equal the title exactly, and the first match wins. A
    // missing 勾选 column is passed as npos, which turns marking off in FromCsv.
    const auto column = std::find_if(header.begin(), header.end(),
                                     [&](const std::string& field) { return Trimmed(field) == idHeader; });
    if (column == header.end()) return {{}, Say(language, Msg::CsvNoIdColumn), {}};
    const auto tick =
        std::find_if(header.begin(), header.end(), [](const std::string& field) { return Trimmed(field) == "勾选"; });
    return FromCsv(*records, static_cast<size_t>(column - header.begin()),
                   tick == header.end() ? std::string::npos : static_cast<size_t>(tick - header.begin()), language);
  }
  return FromPlainList(text, language);
}
