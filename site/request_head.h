#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reading a request out of the bytes that have arrived, and the small text
// helpers the routes use on its target, cookies and form body.
namespace site {

struct RecordedRequest {
  std::string requestLine;                                   // without CR LF
  std::vector<std::pair<std::string, std::string>> headers;  // in wire order, values without surrounding blanks
  std::string body;                                          // as received
  std::string rawHead;      // the request line and headers byte for byte, up to and including the blank line
  int connection = 0;       // which connection of the site it came on, counting from 1
  bool tls = false;         // it came over TLS
  bool tlsResumed = false;  // over TLS, on a connection that resumed an earlier session
};

// What the site reads from the bytes of a request received so far.
struct RequestHead {
  bool complete = false;   // the blank line after the headers has arrived
  RecordedRequest record;  // request line, headers and raw head; no body yet
  size_t contentLength = 0;
  bool expectContinue = false;
  int refusal = 0;  // a status to refuse the request with (bad or oversized length, chunked body)
};

inline constexpr size_t kMaxHeadBytes = 64 * 1024;
inline constexpr size_t kMaxBodyBytes = 16 * 1024 * 1024;

// Finds the head (up to CR LF CR LF, or LF LF from hand-made clients) and
// parses it; a line that starts with a blank continues the header before it.
RequestHead ParseRequestHead(std::string_view data);

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string TrimmedBlanks(std::string_view text);

// Form and query decoding: "%XY" to its byte, "+" to a space when `plusIsSpace`.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// The raw (still encoded) value of `key` in "a=1&b&c=3"; false when absent.
bool QueryValue(std::string_view query, std::string_view key, std::string& value);

// The value of the first header of that name (any letter case); empty when absent.
std::string HeaderValue(const RecordedRequest& request, std::string_view name);

// Whether the client asks to keep the connection for another request:
// HTTP/1.1 unless "Connection: close", HTTP/1.0 only with "Connection: keep-alive".
bool WantsKeepAlive(const RecordedRequest& request);

// The target of "GET /path?query HTTP/1.1" split into path and query; a
// proxy-style absolute target loses its scheme and host.
void SplitTarget(const std::string& requestLine, std::string& path, std::string& query);

}  // namespace site
