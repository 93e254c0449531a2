#pragma once

// The system's part of response decoding: a code page to UTF-16 and back,
// and Traditional Chinese characters to Simplified ones. ICU on Linux,
// Windows' own conversions and a table made from ICU's on Windows.

#include <string>
#include <string_view>

#include "text/gbk_text.h"

// Code page 0 is the system's, GBK (936), as on a Chinese Windows. Bytes
// that start no character become U+FFFD; a character the code page lacks
// becomes "?". Empty when the code page is unknown.
std::u16string ToUtf16(const Text& text, int codePage);
Text FromUtf16(std::u16string_view units, int codePage);

// Replaces each Traditional character by its Simplified form; false when
// there is no table to do it with.
bool SimplifyUnits(std::u16string& units);
