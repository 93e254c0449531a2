#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/gbk_text.h"

// The keyword box's text split at every ASCII comma: pieces in order, spaces
// kept, a comma at the very end adds no piece, a leading or doubled comma gives
// an empty piece. Without a comma the whole text is the one keyword. A comma
// right after a lead byte is that character's second byte, not a separator.
std::vector<Text> KeywordList(const Text& keywordText);

// Finds whether a title holds any of many keywords in one pass over its bytes,
// by exactly the rule of FindText (case-sensitive): a keyword is found only
// where it starts on a character, never on a second byte, and an empty keyword
// is in every non-empty title. An empty title holds nothing.
//
// An Aho–Corasick automaton over the title's characters rather than its bytes:
// a second byte is its own symbol (256 + byte), so a keyword, whose first
// symbol is never a second byte, can only be found where a character starts.
// A keyword that ends on a lone lead byte matches the first half of a
// character, as FindText's byte comparison does.
class KeywordMatcher {
 public:
  explicit KeywordMatcher(const std::vector<Text>& keywords);

  bool Matches(std::string_view title) const;

 private:
  using Symbol = uint16_t;
  static constexpr int kSymbols = 512;

  int Child(int node, Symbol symbol) const;
  int Step(int node, Symbol symbol) const;

  bool emptyKeyword_ = false;
  // The root's children, every symbol, -1 for none; the rest in sorted runs.
  std::vector<int> rootChildren_;
  std::vector<uint32_t> firstChild_;  // per node, into childSymbol_/childNode_; one more at the end
  std::vector<Symbol> childSymbol_;
  std::vector<int> childNode_;
  std::vector<int> fail_;
  // A keyword ends here or at a node on the failure chain.
  std::vector<uint8_t> accepts_;
};

namespace detail {

// The rule as a loop of FindText calls, one keyword after another: the
// reference the automaton is checked against.
bool HoldsAnyKeywordByFind(std::string_view title, const std::vector<Text>& keywords);

}  // namespace detail
