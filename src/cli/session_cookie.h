#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The cookie text a person copies from a logged-in browser ("BDUSS=…;
// STOKEN=…", with or without the "Cookie:" header name in front), as name and
// value pairs in their order. Blanks around each pair are dropped; a piece
// without "=" or with an empty name is left out. Empty when nothing usable is
// there.
std::vector<std::pair<std::string, std::string>> ParseCookieText(std::string_view text);

// Puts the pairs into the process-wide cookie store for the host the answer
// pages come from: for the real site its parent domain (the login cookies are
// set for every subdomain), for a stand-in site its address alone. Only the
// in-memory store ever holds them.
void StoreSessionCookies(const std::vector<std::pair<std::string, std::string>>& cookies);
