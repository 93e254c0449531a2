#include "net/header_text.h"

#include <algorithm>
#include <cctype>

namespace inet {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The header text as libcurl header lines. A line without a name is not a
// header and is left out; "Name:" with no value goes out as an empty header
// (libcurl reads "Name:" as "drop this header" and "Name;" as empty).
std::vector<std::string> HeaderLines(const Text& headers) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < headers.size()) {
    std::size_t end = headers.find('\n', at);
    if (end == Text::npos) end = headers.size();
    std::string line = headers.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t colon = line.find(':');
    if (line.empty() || colon == std::string::npos || colon == 0) continue;
    if (line.find_first_not_of(" \t", colon + 1) == std::string::npos) line = line.substr(0, colon) + ";";
    lines.push_back(line);
  }
  return lines;
}

bool HasHeader(const std::vector<std::string>& lines, std::string_view name) {
  for (const std::string& line : lines) {
    std::size_t end = line.find_first_of(":;");
    if (SameName(std::string_view(line).substr(0, end), name)) return true;
  }
  return false;
}

// Bytes a URL may not carry as they are (blanks, controls, non-ASCII GBK
// bytes) are percent-encoded; everything else, "%" included, is kept.
std::string EscapePath(const Text& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : path) {
    auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 0xF];
    } else {
      out += c;
    }
  }
  if (out.empty() || out[0] != '/') out.insert(out.begin(), '/');
  return out;
}

// "http=host:port https=host:port" or a plain "host:port" for every scheme:
// the proxy for one scheme, empty when none applies.
std::string ProxyFor(const Text& list, std::string_view scheme) {
  std::string any;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find_first_of(" ;", at);
    if (end == Text::npos) end = list.size();
    std::string entry = list.substr(at, end - at);
    at = end + 1;
    if (entry.empty()) continue;
    std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      if (any.empty()) any = entry;
    } else if (SameName(std::string_view(entry).substr(0, equals), scheme)) {
      return entry.substr(equals + 1);
    }
  }
  return any;
}

}  // namespace inet
