/*
 * Carries out the GBK conversions with ICU's windows-936-2000 converter, through one converter per
 * thread that is reset before each use. Conversion between GBK and UTF-8 passes through UTF-16.
 * GbkFromUtf8 first decodes UTF-8 with U+FFFD for bad sequences, then encodes to GBK with "?" for
 * characters GBK lacks; Utf8FromGbk takes the reverse path. Any ICU failure, including a buffer
 * that proves too small, gives an empty result rather than a partial one.
 */
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

#include "text/gbk_text.h"

// Code page 936 through ICU's windows-936-2000, Microsoft's own GBK table.

namespace {

// Lets unique_ptr close the converter with ucnv_close when its thread's copy is destroyed.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// ICU converters keep state and are not thread-safe: one per thread.
UConverter* GbkConverter() {
  // Opened on a thread's first call. If ICU lacks the table, the exception reaches the caller of
  // the conversion.
  thread_local std::unique_ptr<UConverter, ConverterCloser> converter = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> c(ucnv_open("windows-936-2000", &status));
    if (U_FAILURE(status) || !c) throw std::runtime_error("ICU has no windows-936-2000 converter");
    // Unmappable characters become a single ASCII '?' instead of ICU's default substitute.
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    return c;
  }();
  // Reset clears any state an earlier conversion on this thread left in the converter, so each
  // call starts fresh.
  ucnv_reset(converter.get());
  return converter.get();
}

}  // namespace

std::u16string Utf16FromGbk(std::string_view gbk) {
  if (gbk.empty()) return {};
  UConverter* c = GbkConverter();
  // One GBK byte gives at most one UTF-16 unit, so size + 1 units leave room for ICU's terminating
  // zero.
  std::u16string out(gbk.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), gbk.data(),
                            static_cast<int32_t>(gbk.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

Text GbkFromUtf16(std::u16string_view utf16) {
  if (utf16.empty()) return {};
  UConverter* c = GbkConverter();
  // One UTF-16 unit gives at most two GBK bytes, plus one byte for the terminating zero.
  Text out(utf16.size() * 2 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), utf16.data(),
                              static_cast<int32_t>(utf16.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

namespace {

std::u16string Utf16FromUtf8(std::string_view utf8) {
  std::u16string out(utf8.size() + 1, u'\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Bad UTF-8 becomes U+FFFD rather than failing the whole call.
  u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::string Utf8FromUtf16(std::u16string_view utf16) {
  // Three bytes per unit cover any BMP character, and a surrogate pair's two units make room for
  // its four bytes.
  std::string out(utf16.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, utf16.data(),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace

// GBK is reached through UTF-16 because ICU converters convert between a charset and UTF-16.
Text GbkFromUtf8(std::string_view utf8) {
  return GbkFromUtf16(Utf16FromUtf8(utf8));
}

std::string Utf8FromGbk(std::string_view gbk) {
  return Utf8FromUtf16(Utf16FromGbk(gbk));
}
