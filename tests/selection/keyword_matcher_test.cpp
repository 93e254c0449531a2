#include "selection/keyword_matcher.h"

#include <gtest/gtest.h>

#include <random>

namespace {

Text G(const char* utf8) {
  return GbkFromUtf8(utf8);
}

struct MatchCase {
  const char* name;
  std::vector<Text> keywords;
  Text title;
  bool holds;
};

// Each row is checked twice: against the expected answer, and against the
// loop of FindText calls the automaton replaces.
TEST(KeywordMatcherTest, FindsWhatFindTextFinds) {
  // 中 is D6 D0, 兄 is D0 D6: "中中" holds the bytes of 兄 across its boundary.
  const MatchCase cases[] = {
      {"one keyword", {G("手机")}, G("我的手机没电了"), true},
      {"none of several", {G("电脑"), G("Python")}, G("我的手机"), false},
      {"the last of several", {G("电脑"), G("Python"), G("手机")}, G("我的手机"), true},
      {"across a character boundary", {G("兄")}, G("中中"), false},
      {"across a boundary, then on one", {G("兄")}, G("中中兄"), true},
      {"a second byte that looks like ASCII",
       {"a"},
       "\xB0"
       "a",
       false},
      {"the same ASCII byte on its own",
       {"a"},
       "\xB0"
       "ab"
       "a",
       true},
      {"a second byte equal to a lead byte", {"\xB0\xA1"}, "\xB0\xB0\xA1", false},
      {"after a full character", {"\xB0\xA1"}, "\xB0\xB0\xB0\xA1", true},
      {"a lone lead byte matches a character's first half", {"\xB0"}, "x\xB0\xA1", true},
      {"but not its second half", {"\xA1"}, "\xB0\xA1", false},
      {"a lead byte at the title's end", {"\xB0"}, "ab\xB0", true},
      {"a character split by the title's end", {"\xB0\xA1"}, "ab\xB0", false},
      {"empty keyword in a non-empty title", {"zzz", ""}, "a", true},
      {"empty keyword, empty title", {""}, "", false},
      {"empty title", {"a"}, "", false},
      {"duplicates", {"ab", "ab", "ab"}, "xab", true},
      {"prefixes of each other, longest absent", {"abcd", "abc", "ab"}, "xab", true},
      {"prefixes of each other, only the shortest fits", {"abcd", "abc"}, "abxabc", true},
      {"a keyword inside a longer one, found through the failure chain", {"abcd", "bc"}, "abcx", true},
      {"the failure chain leads onto a second byte",
       {"a\xB0\xA1"
        "c",
        "\xA1"
        "b"},
       "a\xB0\xA1"
       "b",
       false},
      {"overlapping keywords, the later one holds", {"aab", "ab"}, "aaab", true},
      {"letter case counts", {"python"}, "Python", false},
      {"blanks are part of a keyword", {" Python"}, "Python", false},
      {"a zero byte in the title is a byte like others", {"b"}, Text("a\0b", 3), true},
      {"no keywords at all", {}, "abc", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detail::HoldsAnyKeywordByFind(c.title, c.keywords), c.holds);
    EXPECT_EQ(KeywordMatcher(c.keywords).Matches(c.title), c.holds);
  }
}

TEST(KeywordMatcherTest, KeywordListSplitsAtAsciiCommasOnly) {
  const struct {
    Text text;
    std::vector<Text> keywords;
  } cases[] = {
      {"a,b", {"a", "b"}},
      {"a,", {"a"}},
      {",", {""}},
      {",a", {"", "a"}},
      {"a,,b", {"a", "", "b"}},
      {"", {""}},
      {" a , b ", {" a ", " b "}},
      {G("手机，电脑"), {G("手机，电脑")}},
      // A comma after a lead byte is that character's second byte.
      {"\xB0,a", {"\xB0,a"}},
      {"a\xB0", {"a\xB0"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeywordList(c.text), c.keywords) << c.text;
  }
}

// Many random keyword sets over random titles from a small alphabet in which
// lead bytes, second bytes and ASCII collide often.
TEST(KeywordMatcherTest, AgreesWithFindTextOnRandomTexts) {
  const char alphabet[] = {'a', 'b', ',', '\xB0', '\xA1', '\xD0', '\xD6', '\x81'};
  std::mt19937 random(7);
  auto text = [&](size_t most) {
    Text out;
    const size_t length = random() % (most + 1);
    for (size_t i = 0; i < length; ++i) out += alphabet[random() % sizeof alphabet];
    return out;
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<Text> keywords;
    const size_t count = random() % 6;
    for (size_t k = 0; k < count; ++k) keywords.push_back(text(4));
    const KeywordMatcher matcher(keywords);
    for (int t = 0; t < 20; ++t) {
      const Text title = text(12);
      ASSERT_EQ(matcher.Matches(title), detail::HoldsAnyKeywordByFind(title, keywords))
          << "round " << round << ", title of " << title.size() << " bytes";
    }
  }
}

}  // namespace
