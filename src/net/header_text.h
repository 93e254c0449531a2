#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/gbk_text.h"

// The text of requests as the transport hands it on: header lines, paths,
// proxy lists. Pure functions of their text (which addresses may go where is
// net/address_policy's).
namespace inet {

// Header names compare without regard to ASCII case.
bool SameName(std::string_view a, std::string_view b);

// The header text as header lines for the library. A line without a name is
// not a header and is left out; "Name:" with no value goes out as an empty
// header ("Name;" in libcurl's own notation, where "Name:" means "drop it").
std::vector<std::string> HeaderLines(const Text& headers);
bool HasHeader(const std::vector<std::string>& lines, std::string_view name);

// Bytes a URL may not carry as they are (blanks, controls, non-ASCII GBK
// bytes) are percent-encoded; everything else, "%" included, is kept.
std::string EscapePath(const Text& path);

// "http=host:port https=host:port" or a plain "host:port" for every scheme:
// the proxy for one scheme, empty when none applies.
std::string ProxyFor(const Text& list, std::string_view scheme);

}  // namespace inet
