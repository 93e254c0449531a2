/*
 * Checks keyword text typed as UTF-8 before it is used to tick rows. TypedKeywords splits the text
 * the way the keyword box does; FindKeywordGbkLacks and KeywordsWithOuterBlanks work on its
 * pieces, and HoldsFullWidthComma scans the raw text. CharacterGbkLacks finds a lost character by
 * converting each character to GBK and back and seeing whether it comes back changed.
 */
#include "selection/keyword_checks.h"

#include <algorithm>

#include "text/gbk_text.h"

namespace {

constexpr std::string_view kFullWidthSpace = "\xE3\x80\x80";
constexpr std::string_view kFullWidthComma = "\xEF\xBC\x8C";

bool StartsWithBlank(std::string_view text) {
  // The full-width space is three bytes, so the test compares the first three bytes rather than
  // one char.
  return !text.empty() && (text.front() == ' ' || text.front() == '\t' || text.substr(0, 3) == kFullWidthSpace);
}

bool EndsWithBlank(std::string_view text) {
  return !text.empty() && (text.back() == ' ' || text.back() == '\t' ||
                           (text.size() >= 3 && text.substr(text.size() - 3) == kFullWidthSpace));
}

}  // namespace

std::vector<std::string> TypedKeywords(std::string_view keywordsUtf8) {
  // No byte of a UTF-8 sequence is an ASCII comma, so a plain split is the box's.
  std::vector<std::string> keywords;
  // An empty text gives no keyword at all, not one empty keyword.
  if (keywordsUtf8.empty()) return keywords;
  std::string_view rest = keywordsUtf8;
  for (;;) {
    const size_t comma = rest.find(',');
    keywords.emplace_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  // Only one trailing empty piece is dropped: "a,b," gives {"a","b"}, "a,," gives {"a",""}, and
  // "," gives {""}.
  if (keywords.size() > 1 && keywords.back().empty()) keywords.pop_back();
  return keywords;
}

std::string CharacterGbkLacks(std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // A byte from 0x80 to 0xBF cannot start a character, so it is taken alone as length 1 and
    // tested by itself.
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    // A sequence cut short at the end of the text is tested as the bytes that are left.
    length = std::min(length, utf8.size() - i);
    std::string character(utf8.substr(i, length));
    // A character is lacking when the round trip through GBK does not give back the same bytes.
    if (Utf8FromGbk(GbkFromUtf8(character)) != character) return character;
    i += length;
  }
  return {};
}

std::optional<KeywordGbkLack> FindKeywordGbkLacks(std::string_view keywordsUtf8) {
  // The whole text first: most texts hold no such character, and then one pass is enough.
  if (CharacterGbkLacks(keywordsUtf8).empty()) return std::nullopt;
  for (const std::string& keyword : TypedKeywords(keywordsUtf8)) {
    // Each keyword is scanned again on its own so that the answer can name the keyword as well as
    // the character.
    if (std::string character = CharacterGbkLacks(keyword); !character.empty()) {
      return KeywordGbkLack{keyword, std::move(character)};
    }
  }
  return std::nullopt;
}

std::vector<std::string> KeywordsWithOuterBlanks(std::string_view keywordsUtf8) {
  std::vector<std::string> spaced;
  for (std::string& keyword : TypedKeywords(keywordsUtf8)) {
    if (StartsWithBlank(keyword) || EndsWithBlank(keyword)) spaced.push_back(std::move(keyword));
  }
  return spaced;
}

bool HoldsFullWidthComma(std::string_view keywordsUtf8) {
  return keywordsUtf8.find(kFullWidthComma) != std::string_view::npos;
}
