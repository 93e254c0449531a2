/*
 * Implements ToUtf16, FromUtf16 and SimplifyUnits with ICU. Each conversion opens its own
 * converter: code pages 0 and 936 map to windows-936-2000, 950 to windows-950-2000, 65001 to
 * UTF-8, and any other page to windows-N. Each conversion runs in a single ICU call into a buffer
 * sized in advance, and an unknown page or any ICU failure gives an empty result. SimplifyUnits
 * shares one transliterator, built on first use, under a mutex.
 */
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <memory>
#include <mutex>
#include <string>

#include "http/code_page_conversion.h"

// The code pages and the Traditional-Simplified transliterator through ICU.

namespace {

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// A fresh converter per call: ICU converters keep state and conversions run
// on whichever thread asked.
Converter OpenCodePage(int codePage) {
  const char* name = nullptr;
  std::string other;
  switch (codePage) {
    case 0:
    case 936:
      name = "windows-936-2000";
      break;
    case 950:
      name = "windows-950-2000";
      break;
    case 65001:
      name = "UTF-8";
      break;
    default:
      // The name points into `other`, which stays alive until ucnv_open below has used it.
      other = "windows-" + std::to_string(codePage);
      name = other.c_str();
      break;
  }
  UErrorCode status = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) return nullptr;
  status = U_ZERO_ERROR;
  // Characters the page cannot encode come out as "?".
  ucnv_setSubstChars(converter.get(), "?", 1, &status);
  return converter;
}

}  // namespace

std::u16string ToUtf16(const Text& text, int codePage) {
  Text source = TextOf(text);
  if (source.empty()) return {};
  Converter converter = OpenCodePage(codePage);
  if (!converter) return {};
  // At most one unit per byte, or two for a four-byte UTF-8 sequence.
  std::u16string out(source.size() + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  // For example, one four-byte UTF-8 sequence gets a five-unit buffer, and ICU fills two of its
  // units. A result that overflows the buffer is an ICU failure, so the call returns empty.
  int32_t n = ucnv_toUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), source.data(),
                            static_cast<int32_t>(source.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

Text FromUtf16(std::u16string_view units, int codePage) {
  if (units.empty()) return {};
  Converter converter = OpenCodePage(codePage);
  if (!converter) return {};
  // The buffer allows four bytes per unit plus one. If the output needs more, ICU reports an
  // overflow and the call returns empty.
  Text out(units.size() * 4 + 1, '\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), units.data(),
                              static_cast<int32_t>(units.size()), &status);
  if (U_FAILURE(status)) return {};
  out.resize(static_cast<std::size_t>(n));
  return TextOf(out);
}

namespace {

std::mutex simplifierMutex;

// Made once; a transliterator is not safe for concurrent use, so calls share
// it under a lock.
icu::Transliterator* Simplifier() {
  // The static is built once, under the language's thread-safe initialisation. A failed creation
  // is kept as null, so later calls return false without trying again.
  static icu::Transliterator* simplifier = [] {
    UErrorCode status = U_ZERO_ERROR;
    icu::Transliterator* t =
        icu::Transliterator::createInstance(icu::UnicodeString("Traditional-Simplified"), UTRANS_FORWARD, status);
    if (U_FAILURE(status)) {
      delete t;
      return static_cast<icu::Transliterator*>(nullptr);
    }
    return t;
  }();
  return simplifier;
}

}  // namespace

bool SimplifyUnits(std::u16string& units) {
  // The units are copied into an ICU string, transliterated in place while the lock is held, and
  // then copied back. On false, `units` is left unchanged.
  icu::UnicodeString chars(units.data(), static_cast<int32_t>(units.size()));
  {
    std::lock_guard lock(simplifierMutex);
    icu::Transliterator* simplifier = Simplifier();
    if (simplifier == nullptr) return false;
    simplifier->transliterate(chars);
  }
  units.assign(chars.getBuffer(), static_cast<std::size_t>(chars.length()));
  return true;
}
