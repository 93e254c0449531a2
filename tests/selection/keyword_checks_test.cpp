// What the keyword box and the terminal's --keywords tell a person before
// ticking: one rule for both.
#include "selection/keyword_checks.h"

#include <gtest/gtest.h>

namespace {

const std::string kEmoji = "\xF0\x9F\x98\x80";       // 😀
const std::string kOutsideGbk = "\xF0\xA0\xAE\xB7";  // 𠮷, outside GBK's table

TEST(KeywordChecksTest, NamesTheKeywordAndCharacterGbkLacksAndTheKeywordsWithBlanksAtAnEnd) {
  const struct {
    std::string typed;
    std::string lackingKeyword;  // empty: none
    std::string lackingCharacter;
    std::vector<std::string> spaced;
    bool fullWidthComma;
  } cases[] = {
      {"Python,Excel", "", "", {}, false},
      {"Python, Excel", "", "", {" Excel"}, false},
      {" Python,Excel ,Word", "", "", {" Python", "Excel "}, false},
      {"Python,\tExcel,\xE3\x80\x80Word", "", "", {"\tExcel", "\xE3\x80\x80Word"}, false},  // tab, full-width space
      {"a b,c", "", "", {}, false},    // a blank inside a keyword is no surprise
      {"Python,", "", "", {}, false},  // a trailing comma adds no keyword
      {"手机，电脑", "", "", {}, true},
      {"Python," + kEmoji, kEmoji, kEmoji, {}, false},
      {"手机,x" + kOutsideGbk + "y, Excel", "x" + kOutsideGbk + "y", kOutsideGbk, {" Excel"}, false},
      {"ok,a\xFF", "a\xFF", "\xFF", {}, false},  // a byte that is no UTF-8
      {"", "", "", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto lacking = FindKeywordGbkLacks(c.typed);
    if (c.lackingKeyword.empty()) {
      EXPECT_FALSE(lacking.has_value()) << lacking->keyword;
    } else {
      ASSERT_TRUE(lacking.has_value());
      EXPECT_EQ(lacking->keyword, c.lackingKeyword);
      EXPECT_EQ(lacking->character, c.lackingCharacter);
    }
    EXPECT_EQ(KeywordsWithOuterBlanks(c.typed), c.spaced);
    EXPECT_EQ(HoldsFullWidthComma(c.typed), c.fullWidthComma);
  }
}

}  // namespace
