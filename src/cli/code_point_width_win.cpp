#include <algorithm>
#include <iterator>

#include "cli/code_point_width.h"

namespace {

struct CodePointRange {
  int32_t first;
  int32_t last;
};

// ICU's character categories and East Asian widths, made from ICU at build
// time: kZeroWidth and kWide, each sorted.
#include "code_point_widths.inc"

template <size_t N>
bool InRanges(const CodePointRange (&ranges)[N], int32_t c) {
  const auto found = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                      [](int32_t code, const CodePointRange& r) { return code < r.first; });
  return found != std::begin(ranges) && c <= std::prev(found)->last;
}

}  // namespace

int CodePointWidth(int32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  if (InRanges(kZeroWidth, c)) return 0;
  return InRanges(kWide, c) ? 2 : 1;
}
