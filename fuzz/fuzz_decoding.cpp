// Fuzzes the conversions of response bodies: UTF-8 and Big5 into GBK (the
// latter simplified), and the UTF-16 round trip through code page 936.

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "http/response_decoding.h"

namespace {

bool Ascii(const Text& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const int which = input.ConsumeIntegralInRange(0, 2);
  const Text text = input.ConsumeRemainingBytesAsString();
  const Text upToZero = TextOf(text);

  if (which == 0) {
    const Text gbk = Utf8ToGbk(text);
    Check(gbk.find('\0') == Text::npos, "no zero byte in the converted text");
    if (Ascii(upToZero)) Check(gbk == upToZero, "ASCII passes through UTF-8 to GBK unchanged");
    // GBK text that came out of a conversion survives the UTF-16 round trip.
    const Bytes wide = MultiByteToUtf16(gbk, 936);
    Check(wide.size() % 2 == 0 && wide.size() >= 2, "UTF-16 comes in whole units with its terminator");
    Check(Utf16ToMultiByte(wide, 936) == gbk, "GBK from UTF-8 round-trips through UTF-16");
  } else if (which == 1) {
    const Text simplified = Big5ToSimplifiedGbk(text);
    Check(simplified.find('\0') == Text::npos, "no zero byte in the simplified text");
    if (Ascii(upToZero)) Check(simplified == upToZero, "ASCII passes through Big5 to GBK unchanged");
  } else {
    const Text gbk = Big5ToGbk(text);
    Check(gbk.find('\0') == Text::npos, "no zero byte in the converted text");
    Check(SimplifyChinese(gbk).find('\0') == Text::npos, "no zero byte after simplifying");
  }
  return 0;
}
