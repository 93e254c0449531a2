#include "cli/row_picking.h"

#include <gtest/gtest.h>

#include "export/answer_export.h"
#include "selection/selection.h"

namespace {

using Ids = std::vector<std::string>;

TEST(ParseIdListTest, PlainListsAndEditedExports) {
  // An export with two rows deleted by hand and a title holding a comma, a quote and a line break.
  std::vector<ExportRow> rows(3);
  rows[0].cells = {"1", GbkFromUtf8("标题,一"), "1001", "a", GbkFromUtf8("获取成功")};
  rows[1].cells = {"4", GbkFromUtf8("说\"好\"\n换行"), "1004", "b", GbkFromUtf8("获取成功")};
  rows[2].cells = {"5", "x", "1005", "c", GbkFromUtf8("隐藏失败")};
  const std::string exported = AnswerListCsv(rows);

  const struct {
    std::string text;
    Ids ids;
  } cases[] = {
      {"1001\n1002\n", {"1001", "1002"}},
      {"1001, 1002 1003\r\n\r\n# a comment 999\n  1004\t1001\n", {"1001", "1002", "1003", "1004"}},
      {"\xEF\xBB\xBF"
       "1001",
       {"1001"}},
      {exported, {"1001", "1004", "1005"}},
      // A CSV saved without the byte-order mark, columns moved, LF line ends, a blank line.
      {"答案编号,问题标题\n 2001 ,x\n\n2002,\"a,b\"\n", {"2001", "2002"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    const IdList list = ParseIdList(c.text);
    EXPECT_EQ(list.error, "") << c.text;
    EXPECT_EQ(list.ids, c.ids) << c.text;
  }
}

// What a spreadsheet on Chinese Windows saves: GBK, no byte-order mark. UTF-8 stays UTF-8, with or
// without the mark, even where its bytes could also be read as GBK.
TEST(ParseIdListTest, ACsvSavedInGbkIsReadAsGbk) {
  const std::string utf8 = "ID,问题标题,答案编号,效验码\r\n1,手机充不进电,1001,a\r\n2,电脑,1002,b\r\n";
  const struct {
    std::string text;
    Ids ids;
  } cases[] = {
      {GbkFromUtf8(utf8), {"1001", "1002"}},
      {utf8, {"1001", "1002"}},
      {"\xEF\xBB\xBF" + utf8, {"1001", "1002"}},
      {GbkFromUtf8("答案编号,勾选\n1001,0\n1002,1\n"), {"1002"}},
  };
  for (const auto& c : cases) {
    const IdList list = ParseIdList(c.text);
    EXPECT_EQ(list.error, "") << c.text;
    EXPECT_EQ(list.ids, c.ids) << c.text;
  }
}

TEST(ParseIdListTest, RefusesWhatIsNoListOfIds) {
  const struct {
    const char* text;
    const char* errorHas;
  } cases[] = {
      {"1001\n10x2\n", "line 2"},
      {"ID,问题标题\n1,abc\n", "line 1"},  // an export without its id column reads as a list, and fails
      {"答案编号\n1001\nabc\n", "record 3"},
      {"答案编号,x\n\"1001,y\n", "never closed"},
  };
  for (const auto& c : cases) {
    const IdList list = ParseIdList(c.text);
    EXPECT_NE(list.error.find(c.errorHas), std::string::npos) << c.text << " -> " << list.error;
  }
}

TEST(KeywordWarningsTest, WarnsWhereTheWindowsRuleTicksEverything) {
  const struct {
    const char* keywords;
    const char* warningHas;  // empty: no warning
  } cases[] = {
      {"手机,Python", ""},
      {"手机,Python,", ""},  // a trailing comma adds no keyword
      {"", ""},
      {",手机", "empty keyword"},
      {"手机,,电脑", "empty keyword"},
      {"手机, ", "blanks only"},
  };
  for (const auto& c : cases) {
    const auto warnings = KeywordWarnings(c.keywords);
    if (std::string(c.warningHas).empty()) {
      EXPECT_TRUE(warnings.empty()) << c.keywords;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.keywords;
      EXPECT_NE(warnings[0].find(c.warningHas), std::string::npos) << warnings[0];
    }
  }
}

TEST(KeywordSpellingNotesTest, NamesEachKeywordWithABlankAtAnEndAndAFullWidthComma) {
  const struct {
    const char* keywords;
    std::vector<std::string> notes;
  } cases[] = {
      {"Python,Excel", {}},
      {"Python, Excel", {"关键字「 Excel」前后有空格，空格也算在关键字里（“a, b”找的是“ b”）"}},
      {"Word ,Excel", {"关键字「Word 」前后有空格，空格也算在关键字里（“a, b”找的是“ b”）"}},
      {"手机，电脑", {"关键字中有全角逗号“，”，它属于关键字：只有英文逗号“,”分隔关键字"}},
      {"手机, ", {}},  // blanks only: KeywordWarnings says so
  };
  for (const auto& c : cases) EXPECT_EQ(KeywordSpellingNotes(c.keywords, Language::Chinese), c.notes) << c.keywords;
}

TEST(TickByIdsTest, TicksExactlyTheListedRowsAndNamesTheMissingOnes) {
  MemoryWindowServices window;
  InstallWindowServices(&window);
  for (const char* id : {"11", "12", "13", "14"}) {
    const int row = window.ListAppendRow(Control::超级列表框1, "n");
    window.ListSetCellText(Control::超级列表框1, row, 2, id);
  }
  window.ListSetRowCheck(Control::超级列表框1, 0, 1);  // an earlier tick that is not asked for goes
  std::vector<std::string> missing;
  EXPECT_EQ(TickByIds(window, {"14", "99", "12", "11x"}, missing), 2);
  EXPECT_EQ(SelectionCount.load(), 2);
  EXPECT_EQ(missing, (Ids{"99", "11x"}));
  std::vector<int> checks;
  for (const auto& row : window.Rows()) checks.push_back(row.check);
  EXPECT_EQ(checks, (std::vector<int>{0, 1, 0, 1}));
  SelectionCount = 0;
  InstallWindowServices(nullptr);
}

}  // namespace
