// Fuzzes the stand-in site's reading of a request head from the bytes that
// have arrived.

#include <string_view>

#include "fuzz_check.h"
#include "site/stand_in_site.h"

// Each input stands for the bytes that have arrived on a connection; without a blank line among
// them, only completeness is checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const site::RequestHead head = site::ParseRequestHead(bytes);
  // Worked out apart from the parser: either terminator anywhere in the input, CR LF CR LF or bare
  // LF LF, must make the head complete.
  const bool ended = bytes.find("\r\n\r\n") != std::string_view::npos || bytes.find("\n\n") != std::string_view::npos;
  Check(head.complete == ended, "the head is complete exactly when its blank line is there");
  if (!head.complete) return 0;
  const site::RecordedRequest& record = head.record;
  Check(bytes.substr(0, record.rawHead.size()) == record.rawHead, "the raw head is where the bytes start");
  Check(record.rawHead.size() >= 2, "the raw head holds its blank line");
  Check(record.requestLine.find('\n') == std::string::npos, "the request line is one line");
  for (const auto& [name, value] : record.headers) {
    Check(name.find_first_of(":\n") == std::string::npos, "a header name holds no ':' and no line feed");
    Check(value.empty() || (value.front() != ' ' && value.back() != ' '), "a value has no blanks around it");
  }
  // A Content-Length above the 16 MiB limit must come with a refusal, which the parser gives as
  // 413.
  Check(head.refusal != 0 || head.contentLength <= 16 * 1024 * 1024, "an oversized body is refused");
  return 0;
}
