/*
 * Measures how many terminal columns a UTF-8 string takes and cuts a string to fit a width. Next
 * decodes one character from its lead byte, and ColumnsOf gives each character 0 columns for
 * combining marks, 2 for wide ones and 1 for the rest. Both public functions step through the
 * string with Next, so a cut always falls between characters.
 */
#include "cli/terminal_width.h"

#include <cstdint>
#include <iterator>

namespace {

// Both ends inclusive.
struct Range {
  char32_t first;
  char32_t last;
};

// East Asian Wide and Fullwidth, in the blocks a title or a message of ours can hold.
constexpr Range kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC}, {0x23F0, 0x23F0}, {0x23F3, 0x23F3},
    {0x25FD, 0x25FE},   {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F}, {0x2693, 0x2693}, {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE}, {0x26D4, 0x26D4}, {0x26EA, 0x26EA},
    {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD}, {0x2705, 0x2705}, {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2795, 0x2797},
    {0x27B0, 0x27B0},   {0x27BF, 0x27BF},   {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF}, {0xA960, 0xA97F}, {0xAC00, 0xD7A3},
    {0xF900, 0xFAFF},   {0xFE10, 0xFE19},   {0xFE30, 0xFE6F},   {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Combining marks that take no column of their own (the common blocks).
constexpr Range kZero[] = {
    {0x0300, 0x036F}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

// A linear scan, since the tables are short.
bool In(const Range* begin, const Range* end, char32_t c) {
  for (const Range* r = begin; r != end; ++r) {
    if (c >= r->first && c <= r->last) return true;
  }
  return false;
}

// The character at `at` and its length in bytes; a byte that starts no
// character stands for itself, one column wide.
char32_t Next(std::string_view text, size_t at, size_t& length) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte sets the length. For example, 0xE4 starts 3 bytes, and a stray 0x80–0xBF byte
  // counts as 1.
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  // A sequence cut short by the end of the text falls back to its lead byte alone.
  if (at + length > text.size()) length = 1;
  if (length == 1) return lead;
  // The mask keeps the lead byte's payload bits: for length 3, 0x7F >> 3 = 0x0F.
  char32_t c = lead & (0x7F >> length);
  // Takes the low six bits of each following byte. For example, E4 B8 AD gives 0x4E2D, which falls
  // in the 4E00–9FFF range and so takes 2 columns.
  for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  return c;
}

// The zero-width table is checked first.
size_t ColumnsOf(char32_t c) {
  if (In(std::begin(kZero), std::end(kZero), c)) return 0;
  return In(std::begin(kWide), std::end(kWide), c) ? 2 : 1;
}

}  // namespace

size_t TerminalColumnsOf(std::string_view utf8) {
  size_t columns = 0;
  size_t length = 0;
  for (size_t at = 0; at < utf8.size(); at += length) columns += ColumnsOf(Next(utf8, at, length));
  return columns;
}

// Stops before the first character that would pass the limit, so a wide character is never half
// kept. For example, with 5 columns, "ab" followed by two wide characters keeps "ab" and one wide
// character, 4 columns in all. A zero-width mark right after the last kept character is still
// kept.
std::string CutToColumns(std::string_view utf8, size_t columns) {
  size_t used = 0;
  size_t length = 0;
  size_t at = 0;
  for (; at < utf8.size(); at += length) {
    const size_t width = ColumnsOf(Next(utf8, at, length));
    if (used + width > columns) break;
    used += width;
  }
  return std::string(utf8.substr(0, at));
}
