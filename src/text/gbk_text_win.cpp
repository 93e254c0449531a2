#include <windows.h>

#include "text/code_page_win.h"
#include "text/gbk_text.h"

// Code page 936 through Windows' own conversions.

namespace {

constexpr unsigned kGbk = 936;

const wchar_t* Wide(const char16_t* units) {
  return reinterpret_cast<const wchar_t*>(units);
}

wchar_t* Wide(char16_t* units) {
  return reinterpret_cast<wchar_t*>(units);
}

}  // namespace

std::u16string DecodeCodePage(std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return {};
  std::u16string out(bytes.size() + 1, u'\0');
  // UTF-8 already gives U+FFFD for a bad sequence; the other code pages
  // would give "?" and are told to refuse instead.
  const DWORD strict = codePage == CP_UTF8 ? 0 : MB_ERR_INVALID_CHARS;
  int n = MultiByteToWideChar(codePage, strict, bytes.data(), static_cast<int>(bytes.size()), Wide(out.data()),
                              static_cast<int>(out.size()));
  if (n > 0 || codePage == CP_UTF8) {
    out.resize(static_cast<size_t>(n > 0 ? n : 0));
    return out;
  }
  // Some bytes are no character: one character at a time. A lead byte whose
  // pair is none gives U+FFFD alone and the byte after it is read afresh.
  out.clear();
  size_t at = 0;
  while (at < bytes.size()) {
    const auto lead = static_cast<BYTE>(bytes[at]);
    const int length = IsDBCSLeadByteEx(codePage, lead) && at + 1 < bytes.size() ? 2 : 1;
    wchar_t unit[4];
    n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + at, length, unit, 4);
    if (n == 1) {
      out.push_back(static_cast<char16_t>(unit[0]));
      at += static_cast<size_t>(length);
    } else if (codePage == kGbk && lead == 0xFF) {
      // Microsoft's table (and ICU's copy of it) has FF as U+F8F5; Wine's lacks it.
      out.push_back(u'\xF8F5');
      ++at;
    } else {
      out.push_back(u'\xFFFD');
      ++at;
    }
  }
  return out;
}

std::string EncodeCodePage(std::u16string_view units, unsigned codePage) {
  if (units.empty()) return {};
  const bool utf8 = codePage == CP_UTF8;
  // A character beyond the BMP is one "?", as with ICU, not one per half.
  std::u16string whole;
  if (!utf8) {
    whole.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
      const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                        units[i + 1] <= 0xDFFF;
      whole.push_back(pair ? u'?' : units[i]);
      if (pair) ++i;
    }
    units = whole;
  }
  std::string out(units.size() * 4 + 1, '\0');
  const int n = WideCharToMultiByte(codePage, 0, Wide(units.data()), static_cast<int>(units.size()), out.data(),
                                    static_cast<int>(out.size()), utf8 ? nullptr : "?", nullptr);
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

std::u16string Utf16FromGbk(std::string_view gbk) {
  return DecodeCodePage(gbk, kGbk);
}

Text GbkFromUtf16(std::u16string_view utf16) {
  return EncodeCodePage(utf16, kGbk);
}

Text GbkFromUtf8(std::string_view utf8) {
  return GbkFromUtf16(DecodeCodePage(utf8, CP_UTF8));
}

std::string Utf8FromGbk(std::string_view gbk) {
  return EncodeCodePage(Utf16FromGbk(gbk), CP_UTF8);
}

std::wstring WideFromUtf8(std::string_view utf8) {
  const std::u16string units = DecodeCodePage(utf8, CP_UTF8);
  return std::wstring(units.begin(), units.end());
}
