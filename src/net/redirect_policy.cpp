#include "net/redirect_policy.h"

#include <string_view>

#include "net/header_text.h"

namespace inet {

bool IsRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool RedirectBecomesGet(long status, const Text& method) {
  if (status == 303) return method != "HEAD";
  return (status == 301 || status == 302) && method == "POST";
}

// The header lines of a follow-up request. When the body is dropped, so are
// the lines that describe it (Content-Type, -Length, -Encoding, -Language,
// -Location), as a browser drops them; at another origin the caller's Host,
// Cookie and Authorization lines stay behind, as libcurl's own following did.
std::vector<std::string> FollowUpLines(const std::vector<std::string>& lines, bool bodyDropped, bool otherOrigin) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    std::string_view name = std::string_view(line).substr(0, line.find_first_of(":;"));
    bool bodyHeader = SameName(name, "Content-Type") || SameName(name, "Content-Length") ||
                      SameName(name, "Content-Encoding") || SameName(name, "Content-Language") ||
                      SameName(name, "Content-Location");
    bool originHeader = SameName(name, "Host") || SameName(name, "Cookie") || SameName(name, "Authorization");
    // A bare "Content-Type:" only keeps libcurl's own type away: harmless, and kept.
    const bool removal = line.size() == name.size() + 1 && line.back() == ':';
    if (bodyDropped && bodyHeader && !removal) continue;
    if (otherOrigin && originHeader) continue;
    kept.push_back(line);
  }
  return kept;
}

}  // namespace inet
