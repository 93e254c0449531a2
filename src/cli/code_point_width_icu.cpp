/*
 * Gives a code point's width in terminal cells from ICU. C0 and C1 control codes, non-spacing and
 * enclosing marks and format characters take none. East Asian wide and full-width characters take
 * two, and all others take one.
 */
#include <unicode/uchar.h>

#include "cli/code_point_width.h"

int CodePointWidth(int32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  const auto category = static_cast<UCharCategory>(u_charType(c));
  if (category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR) return 0;
  const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
  return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}
