/*
 * Converts text between code pages on top of ToUtf16, FromUtf16 and SimplifyUnits. UTF-8 and Big5
 * text become GBK (code page 936), and Big5 also has its traditional characters simplified. UTF-16
 * is carried as little-endian bytes ended by a zero unit. The file also makes buffers of a given
 * length filled with zero bytes or with blanks.
 */
#include "http/response_decoding.h"

#include "http/code_page_conversion.h"

Text Utf8ToGbk(const Text& text) {
  return Utf16ToMultiByte(MultiByteToUtf16(text), 936);
}

Text Big5ToSimplifiedGbk(const Text& text) {
  return SimplifyChinese(Big5ToGbk(text));
}

// Each unit is written low byte first, so "ab" becomes 61 00 62 00 00 00: six bytes, including the
// two-byte terminator.
Bytes MultiByteToUtf16(const Text& text, std::optional<int> codePage) {
  std::u16string units = ToUtf16(text, codePage.value_or(65001));
  Bytes buffer;
  buffer.reserve((units.size() + 1) * 2);
  for (char16_t unit : units) {
    buffer.push_back(static_cast<char>(unit & 0xFF));
    buffer.push_back(static_cast<char>(unit >> 8));
  }
  buffer.append(2, '\0');
  return buffer;
}

Text Utf16ToMultiByte(const Bytes& buffer, std::optional<int> codePage) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < buffer.size(); i += 2) {
    auto unit =
        static_cast<char16_t>(static_cast<unsigned char>(buffer[i]) | (static_cast<unsigned char>(buffer[i + 1]) << 8));
    // The first zero unit ends the read, which drops the terminator that MultiByteToUtf16 adds. An
    // odd trailing byte is never read.
    if (unit == 0) break;
    units.push_back(unit);
  }
  return FromUtf16(units, codePage.value_or(0));
}

Text Big5ToGbk(const Text& text) {
  return FromUtf16(ToUtf16(text, 950), 936);
}

Text SimplifyChinese(const Text& text) {
  Text source = TextOf(text);
  if (source.empty()) return {};
  std::u16string units = ToUtf16(source, 936);
  // Without a transliterator the GBK text comes back as it was, not empty.
  if (!SimplifyUnits(units)) return source;
  return FromUtf16(units, 936);
}

Bytes ZeroBytes(long long n) {
  return n > 0 ? Bytes(static_cast<std::size_t>(n), '\0') : Bytes();
}

Text BlankText(long long n) {
  return n > 0 ? Text(static_cast<std::size_t>(n), ' ') : Text();
}
