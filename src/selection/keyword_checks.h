#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a person must hear of the keywords they typed (UTF-8) before any row
// is ticked by them. The window's keyword box and the terminal's --keywords
// and --except ask these same questions, so both refuse and warn alike.

// The keywords of a typed text, split as the keyword box splits its GBK text:
// at every ASCII comma, blanks kept, a comma at the very end adding nothing.
std::vector<std::string> TypedKeywords(std::string_view keywordsUtf8);

// The first character of the text that GBK cannot hold (an emoji, 𠮷), or ""
// when every character survives. In the box's GBK text such a character
// becomes "?", which nearly every question holds. A byte that is not UTF-8
// counts as such a character.
std::string CharacterGbkLacks(std::string_view utf8);

// The first keyword that holds such a character, and the character.
struct KeywordGbkLack {
  std::string keyword;
  std::string character;
};
std::optional<KeywordGbkLack> FindKeywordGbkLacks(std::string_view keywordsUtf8);

// The keywords that begin or end with a blank (a space, a tab, the full-width
// space), in order. The blank is part of the keyword, so "Python, Excel"
// looks for " Excel", not "Excel".
std::vector<std::string> KeywordsWithOuterBlanks(std::string_view keywordsUtf8);

// The text holds a full-width comma "，", which separates nothing.
bool HoldsFullWidthComma(std::string_view keywordsUtf8);
