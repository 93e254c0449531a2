/*
 * Splits the keyword box's GBK text into keywords and matches titles against all of them in one
 * pass. The constructor first builds a trie in growable per-node lists. It then flattens the trie
 * into flat arrays: a dense table for the root, and sorted runs for every other node. Last, it
 * computes failure links breadth first. Matches walks a title through Step, which follows those
 * links. ForEachSymbol cuts both keywords and titles into symbols, so both are split the same way.
 */
#include "selection/keyword_matcher.h"

#include <algorithm>
#include <deque>
#include <utility>

std::vector<Text> KeywordList(const Text& keywordText) {
  std::vector<Text> keywords;
  Text piece;
  bool sawComma = false;
  for (size_t i = 0; i < keywordText.size(); ++i) {
    char c = keywordText[i];
    // A lead byte takes the next byte with it, so a second byte that happens to be ',' never
    // splits. A lead byte at the very end falls to the else branch and is kept alone.
    if (IsLeadByte(c) && i + 1 < keywordText.size()) {
      piece += c;
      piece += keywordText[++i];
    } else if (c == ',') {
      keywords.push_back(piece);
      piece.clear();
      sawComma = true;
    } else {
      piece += c;
    }
  }
  // Trace of ",": the loop pushes "" and sets sawComma; the last piece is empty, so the result is
  // {""}. An empty text gives {""} too.
  if (!sawComma || !piece.empty()) keywords.push_back(piece);
  return keywords;
}

namespace {

// Calls `each` with the symbols of `text` read from its first byte: a byte
// below 0x80 as itself, a lead byte as itself, the byte after a lead byte as
// 256 + that byte. A lead byte at the very end stands alone, as FindText's
// stepping leaves it.
template <typename Each>
bool ForEachSymbol(std::string_view text, Each&& each) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (each(static_cast<uint16_t>(b))) return true;
    // Any byte at or above 0x80 takes the next byte as its second. For example, bytes B0 A1 61
    // give the symbols 0xB0, 256+0xA1 and 0x61.
    if (b >= 0x80 && i + 1 < text.size()) {
      ++i;
      if (each(static_cast<uint16_t>(256 + static_cast<unsigned char>(text[i])))) return true;
    }
  }
  return false;
}

}  // namespace

KeywordMatcher::KeywordMatcher(const std::vector<Text>& keywords) {
  // The trie, children unsorted while it grows.
  std::vector<std::vector<std::pair<Symbol, int>>> children(1);
  std::vector<uint8_t> ends(1, 0);
  // A dense table for the root avoids a search on the step that most title symbols take.
  std::vector<int> rootChildren(kSymbols, -1);
  for (const Text& keyword : keywords) {
    // An empty keyword adds no trie node; instead it makes every non-empty title match.
    if (keyword.empty()) {
      emptyKeyword_ = true;
      continue;
    }
    int node = 0;
    ForEachSymbol(keyword, [&](Symbol symbol) {
      int next = -1;
      if (node == 0) {
        next = rootChildren[symbol];
      } else {
        for (const auto& [s, child] : children[static_cast<size_t>(node)]) {
          if (s == symbol) {
            next = child;
            break;
          }
        }
      }
      if (next < 0) {
        next = static_cast<int>(children.size());
        children.emplace_back();
        ends.push_back(0);
        // A root child is recorded both in the dense table and in the root's list. The list entry
        // is what lets the flattening and the seed of the breadth-first queue see it.
        if (node == 0) rootChildren[symbol] = next;
        children[static_cast<size_t>(node)].emplace_back(symbol, next);
      }
      node = next;
      return false;
    });
    ends[static_cast<size_t>(node)] = 1;
  }

  const size_t nodes = children.size();
  rootChildren_ = std::move(rootChildren);
  // One extra slot, so node n's children always lie in [firstChild_[n], firstChild_[n+1]).
  firstChild_.assign(nodes + 1, 0);
  for (size_t n = 0; n < nodes; ++n) {
    auto& kids = children[n];
    // Sorting puts each node's run in symbol order, which the lower_bound in Child needs.
    std::sort(kids.begin(), kids.end());
    firstChild_[n] = static_cast<uint32_t>(childSymbol_.size());
    for (const auto& [symbol, child] : kids) {
      childSymbol_.push_back(symbol);
      childNode_.push_back(child);
    }
  }
  firstChild_[nodes] = static_cast<uint32_t>(childSymbol_.size());

  // Failure links breadth first, so that a node's link is known before its children's.
  fail_.assign(nodes, 0);
  accepts_ = std::move(ends);
  std::deque<int> queue;
  // The root's children keep failure link 0 from the assign above. Only they seed the queue.
  for (size_t i = firstChild_[0]; i < firstChild_[1]; ++i) queue.push_back(childNode_[i]);
  while (!queue.empty()) {
    const int node = queue.front();
    queue.pop_front();
    const auto n = static_cast<size_t>(node);
    for (size_t i = firstChild_[n]; i < firstChild_[n + 1]; ++i) {
      const int child = childNode_[i];
      // The parent's link is shallower than the parent, so its own link was set earlier in
      // breadth-first order.
      const int link = Step(fail_[n], childSymbol_[i]);
      fail_[static_cast<size_t>(child)] = link;
      // Accept flags are merged down the failure chain, so Matches need test only the current
      // node. With keywords "abc" and "b", node "ab" links to "b", so "abx" matches.
      accepts_[static_cast<size_t>(child)] |= accepts_[static_cast<size_t>(link)];
      queue.push_back(child);
    }
  }
}

int KeywordMatcher::Child(int node, Symbol symbol) const {
  if (node == 0) return rootChildren_[symbol];
  const auto n = static_cast<size_t>(node);
  const auto begin = childSymbol_.begin() + firstChild_[n];
  const auto end = childSymbol_.begin() + firstChild_[n + 1];
  const auto it = std::lower_bound(begin, end, symbol);
  if (it == end || *it != symbol) return -1;
  return childNode_[static_cast<size_t>(it - childSymbol_.begin())];
}

int KeywordMatcher::Step(int node, Symbol symbol) const {
  while (true) {
    const int child = Child(node, symbol);
    if (child >= 0) return child;
    // When the root has no child for the symbol, the walk starts over at the root.
    if (node == 0) return 0;
    node = fail_[static_cast<size_t>(node)];
  }
}

bool KeywordMatcher::Matches(std::string_view title) const {
  if (title.empty()) return false;
  // This is tested after the empty-title check, so an empty title never matches even when there is
  // an empty keyword.
  if (emptyKeyword_) return true;
  int node = 0;
  return ForEachSymbol(title, [&](Symbol symbol) {
    node = Step(node, symbol);
    // Returning true stops ForEachSymbol at the first keyword found.
    return accepts_[static_cast<size_t>(node)] != 0;
  });
}

namespace detail {

bool HoldsAnyKeywordByFind(std::string_view title, const std::vector<Text>& keywords) {
  if (title.empty()) return false;
  for (const Text& keyword : keywords) {
    if (FindText(title, keyword) != -1) return true;
  }
  return false;
}

}  // namespace detail
