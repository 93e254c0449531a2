#include "cli/terminal_width.h"

#include <gtest/gtest.h>

namespace {

// Wide characters take two columns and are never cut in half; a combining
// mark takes none.
TEST(TerminalWidthTest, CountsColumnsAndCutsBetweenCharacters) {
  const struct {
    std::string text;
    size_t columns;
    size_t cutTo;
    std::string cut;
  } cases[] = {
      {"[####----] 3/60", 15, 10, "[####----]"},
      {"等待网站回应 29 秒", 18, 7, "等待网"},  // the fourth character would need columns 7 and 8
      {"等待网站回应 29 秒", 18, 8, "等待网站"},
      {"约剩 1:23", 9, 100, "约剩 1:23"},
      {"\xF0\x9F\x98\x80!", 3, 1, ""},    // an emoji is two columns wide
      {"e\xCC\x81x", 2, 1, "e\xCC\x81"},  // e and a combining acute accent: one column
      {"ｗｉｄｅ", 8, 5, "ｗｉ"},         // full-width forms
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TerminalColumnsOf(c.text), c.columns);
    EXPECT_EQ(CutToColumns(c.text, c.cutTo), c.cut);
  }
}

}  // namespace
