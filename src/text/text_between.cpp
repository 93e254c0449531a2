/*
 * Cuts substrings out by markers that FindText finds, so a marker only matches on a character
 * boundary.
 */
#include "text/text_between.h"

Text TextBetween(const Text& text, const Text& left, const Text& right, int start, bool ignoreCase) {
  int l = FindText(text, left, start, ignoreCase);
  if (l == -1) return {};
  int from = l + static_cast<int>(left.size());
  int r = FindText(text, right, from, ignoreCase);
  if (r == -1) return {};
  // `from` is the position just after `left`. For example, "<" found at 3 gives from 4, and a
  // right marker at 7 returns bytes 4 to 6.
  return text.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(r - from));
}

Text TextBefore(const Text& text, const Text& delimiter, int start, bool ignoreCase) {
  if (start < 1) start = 1;
  int at = FindText(text, delimiter, start, ignoreCase);
  if (at == -1) return {};
  return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(at - start));
}
