/*
 * Tests the command-line answer listing and the width helpers it relies on. DisplayWidth counts
 * terminal cells, CutToWidth shortens text and marks the cut, TerminalSafe escapes control
 * characters, and AnswerListing prints rows as a table, JSON or CSV. Rows are built like the
 * window's rows, with GBK cells for number, title, answer ID, check code and status. The expected
 * output is UTF-8. Column checks compare the display column of a header with the column where each
 * row's value starts, so they hold for any mix of wide and narrow characters.
 */
#include "cli/answer_listing.h"

#include <gtest/gtest.h>

#include "cli/json_reader.h"
#include "export/answer_export.h"

namespace {

// Only the title and status are converted; the number, the ID and "code" plus the ID are ASCII,
// which is the same in GBK and UTF-8.
MemoryWindowServices::Row MakeRow(const std::string& number, const std::string& titleUtf8, const std::string& id) {
  MemoryWindowServices::Row row;
  row.cells = {number, GbkFromUtf8(titleUtf8), id, "code" + id, GbkFromUtf8("获取成功")};
  return row;
}

// The display column at which `needle` starts in `line`.
int ColumnOf(const std::string& line, const std::string& needle) {
  // The result is the display width of everything before the match, not its byte offset.
  const size_t at = line.find(needle);
  return at == std::string::npos ? -1 : DisplayWidth(line.substr(0, at));
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // Each piece ends at a newline, and a newline at the very end adds no empty last line.
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The cases fix the cell counts the table layout rests on: wide and full-width characters take two
// cells, while combining marks and controls take none.
TEST(DisplayWidthTest, CountsTerminalCells) {
  const struct {
    const char* text;
    int width;
  } cases[] = {
      {"", 0},
      {"abc", 3},
      {"手机", 4},              // wide
      {"Ａ１，", 6},            // full-width Latin, digit and comma
      {"ｱｲ", 2},                // half-width katakana stay narrow
      {"e\xCC\x81", 1},         // e + combining acute accent
      {"a\tb", 2},              // control characters take no cell
      {"\xF0\x9F\x98\x80", 2},  // an emoji outside the BMP
      {"\xFF", 1},              // a malformed byte shows as one replacement character
  };
  for (const auto& c : cases) EXPECT_EQ(DisplayWidth(c.text), c.width) << c.text;
}

TEST(AnswerListingTest, TableColumnsLineUpWhateverTheTitlesAreMadeOf) {
  const std::vector<MemoryWindowServices::Row> rows = {
      MakeRow("1", "手机充不进电怎么办", "1403916611"),
      MakeRow("2", "Python list", "1403969340"),
      MakeRow("3", "Ｅｘｃｅｌ 表格，冻结", "1404033295"),
      MakeRow("10", "tab\there", "7"),
  };
  // Four rows give one header line and four row lines.
  const auto lines = Lines(AnswerListing(rows, ListFormat::Table));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].rfind("ID", 0), 0u);
  const int idColumn = ColumnOf(lines[0], "答案编号");
  const int codeColumn = ColumnOf(lines[0], "效验码");
  const char* ids[] = {"1403916611", "1403969340", "1404033295", "7"};
  for (size_t i = 0; i < 4; ++i) {
    // The ID is framed by two spaces on each side, so the match starts two cells before it. Adding
    // 2 gives the ID's own column, which must equal the header's column.
    EXPECT_EQ(ColumnOf(lines[i + 1], std::string("  ") + ids[i] + "  ") + 2, idColumn) << lines[i + 1];
    EXPECT_EQ(ColumnOf(lines[i + 1], std::string("code") + ids[i]), codeColumn) << lines[i + 1];
  }
  // The tab in the fourth title is printed as the escape \x09, so it cannot move the columns after
  // it.
  EXPECT_NE(lines[4].find("tab\\x09here"), std::string::npos) << lines[4];
}

TEST(CutToWidthTest, KeepsWhatFitsAndMarksTheCut) {
  const struct {
    const char* text;
    int cells;
    const char* cut;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "ab…"},
      {"手机充不进电", 12, "手机充不进电"},
      {"手机充不进电", 7, "手机充…"},
      {"手机充不进电", 6, "手机…"},  // a wide character is never split: one cell stays empty
      {"e\xCC\x81"
       "abc",
       3,
       "e\xCC\x81"
       "a…"},  // a combining mark takes no cell
  };
  // Take "手机充不进电" in 7 cells: 手机充 fills 6 cells and the ellipsis 1. In 6 cells only 手机 (4 cells)
  // and the ellipsis fit, because 充 would need 2 more.
  for (const auto& c : cases) {
    EXPECT_EQ(CutToWidth(c.text, c.cells), c.cut) << c.text << " in " << c.cells;
    EXPECT_LE(DisplayWidth(CutToWidth(c.text, c.cells)), c.cells) << c.text;
  }
}

TEST(AnswerListingTest, ATableForATerminalFitsItsWidth) {
  const std::vector<MemoryWindowServices::Row> rows = {
      MakeRow("1", "手机充不进电怎么办，换了充电器也不行，是不是电池坏了", "1403916611"),
      MakeRow("2", "Python list comprehension with two loops and a condition", "1403969340"),
      MakeRow("3", "短", "1404033295"),
  };
  const std::string whole = AnswerListing(rows, ListFormat::Table);
  // A width of 0, or a width wider than every line, gives the same table as no width at all.
  EXPECT_EQ(AnswerListing(rows, ListFormat::Table, 0), whole);
  EXPECT_EQ(AnswerListing(rows, ListFormat::Table, 500), whole);
  // At each width, every line must fit, the IDs must line up under their header and the check
  // codes must appear whole, so only the titles give way.
  for (const int width : {80, 61, 60, 50}) {
    const auto lines = Lines(AnswerListing(rows, ListFormat::Table, width));
    ASSERT_EQ(lines.size(), 4u);
    const int idColumn = ColumnOf(lines[0], "答案编号");
    for (size_t l = 0; l < lines.size(); ++l) {
      EXPECT_LE(DisplayWidth(lines[l]), width) << lines[l];
      if (l == 0) continue;
      EXPECT_EQ(ColumnOf(lines[l], rows[l - 1].cells[2]), idColumn) << lines[l];
      EXPECT_NE(lines[l].find(rows[l - 1].cells[3]), std::string::npos) << lines[l];
    }
    EXPECT_NE(lines[1].find("手机充"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("…"), std::string::npos) << lines[1];
    // A title that already fits is padded, not cut.
    EXPECT_NE(lines[3].find("短  "), std::string::npos) << lines[3];  // a short title is left whole
  }
}

TEST(TerminalSafeTest, ControlCharactersShowAsEscapes) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"手机 Python", "手机 Python"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"\x1b]0;title\x07", "\\x1b]0;title\\x07"},  // a window title set, ended by BEL
      {"a\tb\r\nc", "a\\x09b\\x0d\\x0ac"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"csi\xC2\x9B"
       "31m",
       "csi\\u009b31m"},  // C1 CSI, which some terminals take as ESC [
      {"nel\xC2\x85", "nel\\u0085"},
      {"first\xC2\x80", "first\\u0080"},  // the first and the last of the C1 range
      {"last\xC2\x9F", "last\\u009f"},
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},  // U+00A0 is no control character
      {"bad\xFF", "bad\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.shown;
}

TEST(AnswerListingTest, JsonIsValidAndCarriesTitlesExactly) {
  const std::vector<std::string> titles = {"手机充不进电怎么办", "He said \"hi\" \\ back", "A&amp;B <b>x</b> / y",
                                           "tab\there\x01", "全角，逗号"};
  std::vector<MemoryWindowServices::Row> rows;
  for (size_t i = 0; i < titles.size(); ++i)
    rows.push_back(MakeRow(std::to_string(i + 1), titles[i], "10" + std::to_string(i)));
  // A GBK lead byte with no second byte stands for no character.
  rows.push_back(MakeRow("6", "", "106"));
  // Set after MakeRow, which converts titles from UTF-8, so that these raw GBK bytes reach
  // AnswerListing as they are.
  rows.back().cells[1] = "broken\x81";

  const auto document = json_test::Parse(AnswerListing(rows, ListFormat::Json));
  ASSERT_TRUE(document);
  ASSERT_EQ(document->items.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& item = document->items[i].members;
    // "row" must be a JSON number, not a string; its text is the number as written.
    EXPECT_EQ(item.at("row").kind, json_test::Value::Kind::Number);
    EXPECT_EQ(item.at("row").text, std::to_string(i + 1));
    // The JSON output is UTF-8, so the expected title is the GBK cell converted back.
    EXPECT_EQ(item.at("title").text, Utf8FromGbk(rows[i].cells[1]));
    EXPECT_EQ(item.at("answerId").text, rows[i].cells[2]);
    EXPECT_EQ(item.at("checkCode").text, rows[i].cells[3]);
    EXPECT_EQ(item.at("status").text, "获取成功");
  }
  EXPECT_EQ(document->items[5].members.at("title").text, "broken\xEF\xBF\xBD");
  // An empty row list still gives a document that parses, with zero items.
  EXPECT_EQ(json_test::Parse(AnswerListing({}, ListFormat::Json))->items.size(), 0u);
}

TEST(AnswerListingTest, CsvIsTheWindowsExport) {
  const std::vector<MemoryWindowServices::Row> rows = {MakeRow("1", "逗号,和\"引号\"", "11"),
                                                       MakeRow("2", "Python", "12")};
  std::vector<ExportRow> exported(2);
  for (size_t i = 0; i < 2; ++i) exported[i].cells = rows[i].cells;
  // The first title holds a comma and quotes, so the listing's CSV quoting must match the export's
  // byte for byte.
  EXPECT_EQ(AnswerListing(rows, ListFormat::Csv), AnswerListCsv(exported));
}

}  // namespace
