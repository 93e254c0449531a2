#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "net/cookie_store.h"

// The rules a browser applies to a cookie that a response sets: which host
// may set it for which domain, Secure only from a secure origin, and the
// attributes' meaning. Pure functions (the public suffix list aside).
namespace inet {

enum class CookieVerdict { Accepted, Refused };

// A reply is held to a browser's limits: a cookie's whole field (name, value
// and attributes) of at most kMaxCookieBytes, and no more than
// kMaxCookiesPerReply of its Set-Cookie lines read (the rest are dropped
// unread). The store never grows past kMaxStoredCookies by replies.
inline constexpr std::size_t kMaxCookieBytes = 4096;
inline constexpr int kMaxCookiesPerReply = 50;
inline constexpr std::size_t kMaxStoredCookies = 300;

// The field of a real "Set-Cookie:" header line: the name at the start of the
// line in any case, then the colon; what follows, blanks before it dropped.
// Nothing for any other line (a "Set-Cookie:" inside another header's value).
std::optional<std::string_view> SetCookieField(std::string_view line);
// A byte below 0x20 other than TAB, or DEL: no cookie may hold one.
bool HasControlBytes(std::string_view text);

// Blanks around a cookie's name or value are not part of it.
std::string TrimCookieText(const std::string& text);
// The directory of the URL's path: "/" for "http://host" or "http://host/x".
std::string DefaultCookiePath(const std::string& url);

// Applies the attributes after the name=value pair (the text after the first
// ";") to `cookie`, which holds the pair, the responding host as a host-only
// domain and the default path. `secureOrigin`: the response came over https
// (or from this machine). Refused: a Domain that does not cover the host or is
// a public suffix other than the host itself, Secure from an insecure origin,
// and the __Secure- / __Host- prefixes without what they promise.
CookieVerdict ReadCookieAttributes(const std::string& attributes, const std::string& host, bool secureOrigin,
                                   long long now, Cookie& cookie);

}  // namespace inet
