#pragma once

#include <string>
#include <vector>

#include "text/gbk_text.h"

// What a browser does with a redirect, as pure rules: status and method in,
// the next request out. The transport follows redirects itself with these
// (libcurl's own following turns a POST answered by 301, 302 or 303 into a
// GET but keeps the request's Content-Type and Content-Length lines: a server
// that reads the declared body then waits for bytes that never come).
namespace inet {

// At most this many follow-ups (libcurl's limit and a browser's); after the
// last one a further redirect is the answer.
inline constexpr int kMaxRedirects = 20;

// The statuses a browser follows.
bool IsRedirect(long status);

// 303 turns every method but HEAD into GET, 301 and 302 only a POST; 307
// and 308 repeat the request with its body.
bool RedirectBecomesGet(long status, const Text& method);

// The header lines of a follow-up request. When the body is dropped, so are
// the lines that describe it (Content-Type, -Length, -Encoding, -Language,
// -Location), as a browser drops them; at another origin the caller's Host,
// Cookie and Authorization lines stay behind.
std::vector<std::string> FollowUpLines(const std::vector<std::string>& lines, bool bodyDropped, bool otherOrigin);

}  // namespace inet
