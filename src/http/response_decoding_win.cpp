#include <algorithm>
#include <iterator>
#include <utility>

#include "http/code_page_conversion.h"
#include "text/code_page_win.h"

namespace {

// ICU's Traditional-Simplified, character by character (every rule of it
// maps one BMP character to one), made from ICU at build time.
constexpr std::pair<char16_t, char16_t> kTraditionalToSimplified[] = {
#include "simplified_chinese_table.inc"
};

unsigned WindowsCodePage(int codePage) {
  return codePage == 0 ? 936u : static_cast<unsigned>(codePage);
}

}  // namespace

std::u16string ToUtf16(const Text& text, int codePage) {
  return DecodeCodePage(TextOf(text), WindowsCodePage(codePage));
}

Text FromUtf16(std::u16string_view units, int codePage) {
  return TextOf(EncodeCodePage(units, WindowsCodePage(codePage)));
}

bool SimplifyUnits(std::u16string& units) {
  const auto first = std::begin(kTraditionalToSimplified);
  const auto last = std::end(kTraditionalToSimplified);
  for (char16_t& unit : units) {
    const auto found = std::lower_bound(first, last, unit,
                                        [](const std::pair<char16_t, char16_t>& p, char16_t c) { return p.first < c; });
    if (found != last && found->first == unit) unit = found->second;
  }
  return true;
}
