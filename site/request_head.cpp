/*
 * Reads a request head out of raw bytes and supplies the text helpers that routes use on it.
 * ParseRequestHead finds the blank line, splits the head into lines, joins folded lines and
 * records each header, taking note of Content-Length, Transfer-Encoding and Expect on the way.
 * ReadRequest calls it again each time more bytes arrive. The helpers compare without letter case,
 * trim spaces and tabs, percent-decode, pick query values and split the request target.
 */
#include "site/request_head.h"

#include <charconv>

#include "text/gbk_text.h"

namespace site {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return AsciiLower(a) == AsciiLower(b);
}

std::string TrimmedBlanks(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  // Only spaces and tabs count as blanks; an all-blank text gives the empty string.
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t");
  return std::string(text.substr(start, end - start + 1));
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // A '%' needs two characters after it; when they are missing or either one is not a hex digit,
    // it is copied as it stands. For example, "a%2Bb+c" with plusIsSpace gives "a+b c", because a
    // decoded '+' is never turned into a space.
    if (c == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += (plusIsSpace && c == '+') ? ' ' : c;
  }
  return out;
}

bool QueryValue(std::string_view query, std::string_view key, std::string& value) {
  size_t pos = 0;
  while (pos <= query.size()) {
    size_t amp = query.find('&', pos);
    std::string_view item = query.substr(pos, amp == std::string_view::npos ? std::string_view::npos : amp - pos);
    size_t eq = item.find('=');
    // The first item whose name matches wins; an item with no '=' matches on its whole text and
    // yields an empty value. In "a=1&b&c=3", key b gives "" and key c gives "3".
    if (item.substr(0, eq) == key) {
      value = eq == std::string_view::npos ? std::string() : std::string(item.substr(eq + 1));
      return true;
    }
    if (amp == std::string_view::npos) break;
    pos = amp + 1;
  }
  return false;
}

std::string HeaderValue(const RecordedRequest& request, std::string_view name) {
  for (const auto& [key, value] : request.headers) {
    if (EqualsIgnoreCase(key, name)) return value;
  }
  // An absent header and one with an empty value both give the empty string.
  return {};
}

bool WantsKeepAlive(const RecordedRequest& request) {
  const std::string& line = request.requestLine;
  const size_t blank = line.rfind(' ');
  // The version is the last space-separated word of the request line.
  const std::string version = blank == std::string::npos ? std::string() : line.substr(blank + 1);
  bool close = false;
  bool keepAlive = false;
  for (const auto& [name, value] : request.headers) {
    if (!EqualsIgnoreCase(name, "Connection")) continue;
    // A list of tokens: "keep-alive, Upgrade".
    size_t pos = 0;
    // Tokens from every Connection header count, and close wins: "keep-alive, close" on HTTP/1.0
    // gives false.
    while (pos <= value.size()) {
      size_t comma = value.find(',', pos);
      const std::string token = TrimmedBlanks(
          std::string_view(value).substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
      if (EqualsIgnoreCase(token, "close")) close = true;
      if (EqualsIgnoreCase(token, "keep-alive")) keepAlive = true;
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
  }
  if (close) return false;
  if (version == "HTTP/1.1") return true;
  return version == "HTTP/1.0" && keepAlive;
}

void SplitTarget(const std::string& requestLine, std::string& path, std::string& query) {
  std::string target;
  size_t first = requestLine.find(' ');
  size_t last = requestLine.rfind(' ');
  // The target lies between the first and the last space; with fewer than two spaces it stays
  // empty, and so do path and query.
  if (first != std::string::npos && last > first) target = requestLine.substr(first + 1, last - first - 1);
  if (target.rfind("http://", 0) == 0 || target.rfind("https://", 0) == 0) {
    size_t slash = target.find('/', target.find("//") + 2);
    target = slash == std::string::npos ? "/" : target.substr(slash);
  }
  size_t question = target.find('?');
  path = target.substr(0, question);
  query = question == std::string::npos ? std::string() : target.substr(question + 1);
}

RequestHead ParseRequestHead(std::string_view data) {
  RequestHead parsed;
  size_t headEnd = data.find("\r\n\r\n");
  size_t separator = 4;
  // CR LF CR LF is looked for first; the bare form is used only when no CR LF CR LF appears
  // anywhere in the data.
  if (headEnd == std::string_view::npos) {
    headEnd = data.find("\n\n");  // bare line feeds, as some hand-made clients send
    separator = 2;
  }
  if (headEnd == std::string_view::npos) return parsed;
  parsed.complete = true;
  RecordedRequest& record = parsed.record;
  // rawHead includes the blank line, so the body starts at rawHead.size().
  record.rawHead = std::string(data.substr(0, headEnd + separator));
  std::string_view head = data.substr(0, headEnd);

  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos <= head.size()) {
    size_t nl = head.find('\n', pos);
    std::string line(head.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos));
    // Lines are cut at LF alone, and a CR left at the end is dropped, so CR LF lines and bare LF
    // lines read the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  record.requestLine = lines.empty() ? std::string() : lines[0];
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    // A continuation line that comes before any header falls through and is read as an ordinary
    // line.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !record.headers.empty()) {
      // Obsolete line folding: one blank joins the parts, none where a part is empty.
      std::string& value = record.headers.back().second;
      const std::string more = TrimmedBlanks(line);
      if (!more.empty()) value += (value.empty() ? "" : " ") + more;
      continue;
    }
    size_t colon = line.find(':');
    // A line without ':' is dropped; the name keeps any blanks before the colon, while the value
    // loses its own.
    if (colon == std::string::npos) continue;
    std::string name = line.substr(0, colon);
    std::string value = TrimmedBlanks(std::string_view(line).substr(colon + 1));
    if (EqualsIgnoreCase(name, "Content-Length")) {
      auto result = std::from_chars(value.data(), value.data() + value.size(), parsed.contentLength);
      // Trailing text, a sign or a number too large for size_t gives 400; a value above
      // kMaxBodyBytes gives 413, which replaces any earlier refusal.
      if (result.ec != std::errc() || result.ptr != value.data() + value.size()) parsed.refusal = 400;
      if (parsed.contentLength > kMaxBodyBytes) parsed.refusal = 413;
    } else if (EqualsIgnoreCase(name, "Transfer-Encoding")) {
      parsed.refusal = 411;  // the site takes sized bodies only
    } else if (EqualsIgnoreCase(name, "Expect") && EqualsIgnoreCase(value, "100-continue")) {
      parsed.expectContinue = true;
    }
    // Headers that set a refusal are still recorded.
    record.headers.emplace_back(std::move(name), std::move(value));
  }
  return parsed;
}

}  // namespace site
