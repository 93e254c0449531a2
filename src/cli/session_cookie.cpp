/*
 * Reads cookie text pasted from a browser into name and value pairs and loads them into the cookie
 * store for the site's host. ParseCookieText accepts an optional "Cookie:" prefix in any case and
 * splits the rest on semicolons. StoreSessionCookies builds one cookie template for the host and
 * stores it once for each pair, changing only the name and value.
 */
#include "cli/session_cookie.h"

#include <cctype>

#include "net/address_policy.h"
#include "net/cookie_rules.h"
#include "net/cookie_store.h"
#include "net/url_parts.h"
#include "platform/site_config.h"

namespace {

// Uses std::isspace on unsigned bytes, so any ASCII whitespace is stripped, line breaks included.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseCookieText(std::string_view text) {
  text = Trimmed(text);
  // 7 is the length of "cookie:", and the rest is trimmed again. Example: "Cookie: a=1; b=2"
  // leaves "a=1; b=2".
  if (StartsWithIgnoreCase(text, "cookie:")) text = Trimmed(text.substr(7));
  std::vector<std::pair<std::string, std::string>> cookies;
  while (!text.empty()) {
    const size_t semi = text.find(';');
    const std::string_view piece = Trimmed(text.substr(0, semi));
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    // Only the first "=" splits a piece, so a value may hold "=" itself. Example: "t=a=b" gives
    // the name t and the value a=b.
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = Trimmed(piece.substr(0, eq));
    // A line break or control character would end the request's header line.
    bool clean = !name.empty();
    // The whole piece is checked, value included, for bytes below 0x20 and DEL. Trimming removed
    // such bytes at the ends, so this rejects the ones inside, such as a tab.
    for (const char c : piece) clean = clean && static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    if (!clean) continue;
    cookies.emplace_back(std::string(name), std::string(Trimmed(piece.substr(eq + 1))));
  }
  return cookies;
}

void StoreSessionCookies(const std::vector<std::pair<std::string, std::string>>& cookies) {
  // "host[:port]", "[::1]:port" too.
  const std::string host = inet::HostOfAddress(Site().siteHost);
  Cookie cookie;
  // An IP literal or a dotless name such as localhost keeps its own name as the domain and stays
  // host-only.
  if (inet::IsAddressLiteral(host) || host.find('.') == std::string::npos) {
    cookie.domain = host;
  } else {
    // zhidao.baidu.com -> baidu.com, where the browser's login cookies live.
    const size_t lastDot = host.rfind('.');
    // Keeps the last two labels: a.b.example.com gives example.com. A two-label host such as
    // example.com has no parent dot and stays whole.
    const size_t parentDot = host.rfind('.', lastDot - 1);
    cookie.domain = parentDot == std::string::npos ? host : host.substr(parentDot + 1);
    // Not host-only, so the cookie also matches the domain's subdomains.
    cookie.hostOnly = false;
  }
  // Sent over https alone (and to this machine's stand-in): the pasted
  // session is the whole account.
  cookie.secure = true;
  // The same cookie object is reused, so every pair gets the same domain and flags.
  for (const auto& [name, value] : cookies) {
    cookie.name = name;
    cookie.value = value;
    StoreCookie(cookie);
  }
}
