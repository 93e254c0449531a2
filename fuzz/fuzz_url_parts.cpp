// Fuzzes the URL parts the request worker takes from an address (HostOfUrl,
// PathOfUrl, PortOfUrl) and the header-text helpers around them.

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz_check.h"
#include "http/request_address.h"
#include "text/text_between.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  const Text left = input.ConsumeRandomLengthString(8);
  const Text right = input.ConsumeRandomLengthString(8);
  const int start = input.ConsumeIntegralInRange(-2, 64);
  const bool ignoreCase = input.ConsumeBool();
  const Text url = input.ConsumeRemainingBytesAsString();

  const Text host = HostOfUrl(url);
  for (char c : host) Check(c != '/' && c != ':', "the host holds no path and no port");
  // Lower-cased as text: the second byte of a double-byte character may be an ASCII capital.
  Check(AsciiLower(host) == host, "the host is lower-cased");
  const Text path = PathOfUrl(url);
  Check(!path.empty() && path[0] == '/', "the path starts with '/'");
  Check(path == "/" || url.find(path) != Text::npos, "the path is the end of the address");
  Check(PortOfUrl(url) >= 0, "the port is not negative");

  const Text between = TextBetween(url, left, right, start, ignoreCase);
  Check(between.empty() || url.find(between) != Text::npos, "TextBetween gives bytes of the text");
  const Text before = TextBefore(url, left, start, ignoreCase);
  Check(before.empty() || url.find(before) != Text::npos, "TextBefore gives bytes of the text");
  return 0;
}
