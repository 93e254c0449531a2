/*
 * Tests the CLI's message layer: picking English or Chinese from the locale variables, filling
 * message placeholders, and giving a system error's text in each language.
 */
#include "cli/cli_messages.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(LanguageFromLocaleTest, TheFirstSetVariableDecides) {
  const struct {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    Language language;
  } cases[] = {
      {nullptr, nullptr, nullptr, Language::English},
      {nullptr, nullptr, "zh_CN.UTF-8", Language::Chinese},
      {nullptr, nullptr, "zh_CN.GBK", Language::Chinese},
      {nullptr, nullptr, "zh", Language::Chinese},
      {nullptr, "zh_TW.UTF-8", "en_US.UTF-8", Language::Chinese},  // LC_MESSAGES before LANG
      {nullptr, "C", "zh_CN.UTF-8", Language::English},
      {"en_GB.UTF-8", "zh_CN.UTF-8", "zh_CN.UTF-8", Language::English},  // LC_ALL before both
      {"zh_HK.UTF-8@stroke", "C", "C", Language::Chinese},
      {"", "", "zh_SG.UTF-8", Language::Chinese},  // empty counts as unset
      {nullptr, nullptr, "zu_ZA.UTF-8", Language::English},
      {nullptr, nullptr, "zhx_XX", Language::English},
      {nullptr, nullptr, "C.UTF-8", Language::English},
  };
  // Each case passes LC_ALL, LC_MESSAGES and LANG in that order, and the first one that is set and
  // not empty decides. "zh" alone and "zh_HK.UTF-8@stroke" give Chinese, while "zu" and "zhx" give
  // English, so only a language part of exactly zh counts.
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageFromLocale(c.lcAll, c.lcMessages, c.lang), c.language)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
  }
}

TEST(SayTest, FillsPlaceholdersInTheLanguagesOrder) {
  // The Chinese text puts the total (5) before the missing count (2). Each language's template
  // therefore places the arguments by position, whatever order they fill the text in.
  EXPECT_EQ(Say(Language::English, Msg::IdsMissing, {"2", "5", "77"}),
            "2 of the 5 ids are not in the list (already hidden, or not this account's answers), e.g. 77");
  EXPECT_EQ(Say(Language::Chinese, Msg::IdsMissing, {"2", "5", "77"}),
            "5 个编号中有 2 个不在列表中（已隐藏，或不是这个账号的回答），例如 77");
  // A placeholder with no argument stays empty rather than showing braces.
  EXPECT_EQ(Say(Language::English, Msg::AnswersListed), " answers");
  // The same error number gives different text for each language asked for, within one process.
  EXPECT_EQ(SystemErrorText(Language::Chinese, ENOENT), "没有那个文件或目录");
  EXPECT_EQ(SystemErrorText(Language::English, ENOENT), "No such file or directory");
}

}  // namespace
