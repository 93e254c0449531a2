#pragma once

// Conversions between a Windows code page and UTF-16, giving what ICU gives
// on the other systems: U+FFFD for each byte that starts no character, "?"
// for a character the code page lacks.

#include <string>
#include <string_view>

std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage);
std::string EncodeCodePage(std::u16string_view units, unsigned codePage);

// A UTF-8 text (a file name, say) as Windows' wide-character calls take it.
std::wstring WideFromUtf8(std::string_view utf8);
