/*
 * Byte-level helpers for GBK text held in std::string: searching, comparing, trimming and ASCII
 * case-folding. Every walk steps over a double-byte character as one unit. It takes any byte of
 * 0x80 or more as a lead byte and the byte after it as that character's second byte, so a match or
 * fold never starts on a second byte. FindText counts positions from 1 and returns -1 on a miss.
 * It uses SameTextAt whenever case is ignored or `what` is empty.
 */
#include "text/gbk_text.h"

namespace {

// Only A to Z change, so both bytes of a double-byte character pass through unchanged.
char LowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

}  // namespace

bool SameTextAt(std::string_view text, size_t at, std::string_view what, bool ignoreCase) {
  if (!ignoreCase) return text.compare(at, what.size(), what) == 0;
  for (size_t k = 0; k < what.size(); ++k) {
    // A lead byte and its partner in `what` compare as an exact pair. A lead byte at the very end
    // of `what` falls to the single-byte branch, where LowerAscii leaves it unchanged.
    if (IsLeadByte(what[k]) && k + 1 < what.size()) {
      if (text[at + k] != what[k] || text[at + k + 1] != what[k + 1]) return false;
      ++k;
    } else if (LowerAscii(text[at + k]) != LowerAscii(what[k])) {
      return false;
    }
  }
  return true;
}

// Cuts at the first zero: "ab\0cd" gives "ab". With no zero byte, the whole view is copied.
Text TextOf(std::string_view bytes) {
  size_t zero = bytes.find('\0');
  return Text(zero == std::string_view::npos ? bytes : bytes.substr(0, zero));
}

int FindText(std::string_view text, std::string_view what, int start, bool ignoreCase) {
  // Positions below 1 count as 1. A start past the end gives -1, even for an empty `what`.
  if (start < 1) start = 1;
  size_t at = static_cast<size_t>(start - 1);
  if (at >= text.size()) return -1;
  if (!ignoreCase && !what.empty()) {
    // Let the library find each candidate; then walk the characters up to it
    // to see that it starts on a character, not on a second byte.
    size_t candidate = text.find(what, at);
    while (candidate != std::string_view::npos) {
      while (at < candidate) at += IsLeadByte(text[at]) ? 2 : 1;
      if (at == candidate) return static_cast<int>(at + 1);
      candidate = text.find(what, candidate + 1);
    }
    return -1;
  }
  // An empty `what` matches at once at `at`, so it is found at `start`.
  while (at + what.size() <= text.size()) {
    if (SameTextAt(text, at, what, ignoreCase)) return static_cast<int>(at + 1);
    at += IsLeadByte(text[at]) ? 2 : 1;
  }
  return -1;
}

Text TrimBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end) {
    if (text[begin] == ' ') {
      ++begin;
    } else if (end - begin >= 2 && text.compare(begin, 2, "\xA1\xA1") == 0) {
      begin += 2;
    } else {
      break;
    }
  }
  while (end > begin) {
    if (text[end - 1] == ' ') {
      --end;
    } else if (end - begin >= 2 && text.compare(end - 2, 2, "\xA1\xA1") == 0) {
      end -= 2;
    } else {
      break;
    }
  }
  return Text(text.substr(begin, end - begin));
}

Text AsciiLower(std::string_view text) {
  Text out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    // The lead byte takes its partner with it, so a second byte in the ASCII range, as in B0 41,
    // is not lowered.
    if (IsLeadByte(out[i])) {
      ++i;
    } else {
      out[i] = LowerAscii(out[i]);
    }
  }
  return out;
}

const Text& BoolText(bool value) {
  static const Text yes = GbkFromUtf8("真");
  static const Text no = GbkFromUtf8("假");
  return value ? yes : no;
}

Text DecimalText(long long value) {
  return std::to_string(value);
}
