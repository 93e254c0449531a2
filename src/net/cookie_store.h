#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/gbk_text.h"

// --- The process-wide cookie store -----------------------------------------
// One in-memory store, shared by the login browser, the simple GET and every
// request that brings no cookies of its own. Nothing is ever written to disk.

struct Cookie {
  std::string domain;    // without a leading dot
  bool hostOnly = true;  // false: also sent to subdomains
  std::string path = "/";
  bool secure = false;
  bool httpOnly = false;
  long long expires = 0;  // seconds since 1970; 0 for a session cookie
  std::string name;
  std::string value;
};

namespace inet {
class Cancellation;
}

// Adds or replaces a cookie (same name, domain and path). This is the login's
// way in (the browser's cookies, a pasted session): the names stored this way
// are the session's, and no reply may set, replace, remove or shadow a cookie
// of one of those names afterwards.
void StoreCookie(const Cookie& cookie);
void RemoveCookie(const Cookie& cookie);
// Stores what a response from `url` would by its "Set-Cookie:" line (name
// and data; data may carry attributes after ";"), under the rules a browser
// applies: the responding host sets cookies for itself, or for a domain above
// it that is not a public suffix; Secure only over https. False, and nothing
// stored, for a cookie those rules refuse, a name the store cannot hold as it
// is (empty, with "=" or ";", or with blanks around it), a cookie over
// kMaxCookieBytes or with a control byte, a name of the session's, or a URL
// without a host.
bool StoreCookieForUrl(const std::string& url, const std::string& name, const std::string& data);
// The one way a reply's cookies reach the store: the real Set-Cookie lines of
// `rawHeaders` (a response from `url`), at most kMaxCookiesPerReply of them,
// each under StoreCookieForUrl's rules, until `stop` (may be null) is
// cancelled. Returns how many were stored.
int StoreReplyCookies(const std::string& url, std::string_view rawHeaders, const inet::Cancellation* stop);

std::vector<Cookie> StoredCookies();
void ClearCookies();
