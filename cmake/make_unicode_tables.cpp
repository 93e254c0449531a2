// Built and run on the build machine when cross-building for Windows, where
// there is no ICU: writes the tables that the Windows build compiles in, so
// that it decides as ICU does on Linux.
//   make_unicode_tables simplified <file>  Traditional->Simplified pairs, sorted
//   make_unicode_tables widths <file>      zero-width and wide code point ranges
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

int Simplified(std::FILE* out) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(
      icu::Transliterator::createInstance(icu::UnicodeString("Traditional-Simplified"), UTRANS_FORWARD, status));
  if (U_FAILURE(status)) return 1;
  int pairs = 0;
  for (UChar32 c = 1; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    icu::UnicodeString s(c);
    t->transliterate(s);
    if (s.length() == 1 && s.char32At(0) != c) {
      std::fprintf(out, "{0x%04X, 0x%04X},\n", static_cast<unsigned>(c), static_cast<unsigned>(s.charAt(0)));
      ++pairs;
    }
  }
  return pairs > 0 ? 0 : 1;
}

void Ranges(std::FILE* out, const char* name, bool (*in)(UChar32)) {
  std::fprintf(out, "constexpr CodePointRange %s[] = {\n", name);
  UChar32 start = -1;
  for (UChar32 c = 0; c <= 0x110000; ++c) {
    const bool member = c <= 0x10FFFF && in(c);
    if (member && start < 0) start = c;
    if (!member && start >= 0) {
      std::fprintf(out, "    {0x%X, 0x%X},\n", static_cast<unsigned>(start), static_cast<unsigned>(c - 1));
      start = -1;
    }
  }
  std::fprintf(out, "};\n");
}

int Widths(std::FILE* out) {
  Ranges(out, "kZeroWidth", [](UChar32 c) {
    const auto category = static_cast<UCharCategory>(u_charType(c));
    return category == U_NON_SPACING_MARK || category == U_ENCLOSING_MARK || category == U_FORMAT_CHAR;
  });
  Ranges(out, "kWide", [](UChar32 c) {
    const int width = u_getIntPropertyValue(c, UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH;
  });
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::FILE* out = std::fopen(argv[2], "w");
  if (!out) return 1;
  const int code = std::strcmp(argv[1], "simplified") == 0 ? Simplified(out) : Widths(out);
  return std::fclose(out) == 0 ? code : 1;
}
