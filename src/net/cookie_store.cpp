#include "net/cookie_store.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <ctime>
#include <mutex>
#include <sstream>

#include "net/cookie_rules.h"
#include "net/curl_handles.h"

namespace {

// libcurl asks the share to lock each kind of data it holds.
std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
  shareLocks[static_cast<size_t>(data)].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void*) {
  shareLocks[static_cast<size_t>(data)].unlock();
}

CURLSH* MakeShare() {
  inet::EnsureReady();
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  // TLS sessions too: a connection that a run opens again (the site closed
  // the kept one) resumes its session instead of a full handshake.
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  return share;
}

struct EasyHandle {
  CURL* handle = curl_easy_init();
  ~EasyHandle() { curl_easy_cleanup(handle); }
};

// A handle for reading or writing the store itself.
void WithStoreHandle(const std::function<void(CURL*)>& action) {
  EasyHandle easy;
  if (!easy.handle) return;
  inet::UseSharedCookies(easy.handle);
  action(easy.handle);
}

std::string NetscapeLine(const Cookie& cookie, long long expires) {
  // Netscape cookie-file form: a host-only cookie has FALSE in the second field.
  std::string domain = cookie.hostOnly ? cookie.domain : "." + cookie.domain;
  std::ostringstream line;
  line << (cookie.httpOnly ? "#HttpOnly_" : "") << domain << '\t' << (cookie.hostOnly ? "FALSE" : "TRUE") << '\t'
       << (cookie.path.empty() ? "/" : cookie.path) << '\t' << (cookie.secure ? "TRUE" : "FALSE") << '\t' << expires
       << '\t' << cookie.name << '\t' << cookie.value;
  return line.str();
}

}  // namespace

namespace inet {

CURLSH* SharedCookieStore() {
  static CURLSH* share = MakeShare();  // lives until the process ends
  return share;
}

void UseSharedCookies(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SHARE, SharedCookieStore());
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // cookie engine on, reads no file
}

}  // namespace inet

using inet::UseSharedCookies;

void StoreCookie(const Cookie& cookie) {
  std::string line = NetscapeLine(cookie, cookie.expires);
  WithStoreHandle([&](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str()); });
}

void RemoveCookie(const Cookie& cookie) {
  // The store has no delete for one cookie: replace it by an expired copy,
  // which it then drops.
  std::string line = NetscapeLine(cookie, 1);
  WithStoreHandle([&](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str()); });
}

bool StoreCookieForUrl(const std::string& url, const std::string& name, const std::string& data) {
  // An empty name, "=" or ";" would shift the pair, and blanks around the
  // name would be trimmed away: the store could not hold it as it is.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (name.empty() || name.find_first_of("=;\r\n") != std::string::npos || blank(name.front()) || blank(name.back())) {
    return false;
  }
  CURLU* parsed = curl_url();
  std::string host;
  std::string scheme;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* h = nullptr;
    char* s = nullptr;
    if (curl_url_get(parsed, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = AsciiLower(h);
    if (curl_url_get(parsed, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) scheme = AsciiLower(s);
    curl_free(h);
    curl_free(s);
  }
  curl_url_cleanup(parsed);
  if (host.empty()) return false;

  Cookie cookie;
  std::string value = data;
  std::string attributes;
  if (size_t semi = data.find(';'); semi != std::string::npos) {
    value = data.substr(0, semi);
    attributes = data.substr(semi + 1);
  }
  cookie.name = name;
  cookie.value = inet::TrimCookieText(value);
  cookie.domain = host;
  cookie.hostOnly = true;
  cookie.path = inet::DefaultCookiePath(url);
  const inet::CookieVerdict verdict =
      inet::ReadCookieAttributes(attributes, host, scheme == "https" || inet::IsLoopbackHost(host),
                                 static_cast<long long>(std::time(nullptr)), cookie);
  if (verdict == inet::CookieVerdict::Refused) return false;
  StoreCookie(cookie);
  return true;
}

std::vector<Cookie> StoredCookies() {
  std::vector<Cookie> cookies;
  const long long now = static_cast<long long>(std::time(nullptr));
  WithStoreHandle([&](CURL* h) {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
    for (curl_slist* item = list; item; item = item->next) {
      std::string line = item->data;
      Cookie c;
      const std::string httpOnlyPrefix = "#HttpOnly_";
      if (line.rfind(httpOnlyPrefix, 0) == 0) {
        c.httpOnly = true;
        line.erase(0, httpOnlyPrefix.size());
      }
      std::vector<std::string> fields;
      std::string field;
      std::istringstream in(line);
      while (std::getline(in, field, '\t')) fields.push_back(field);
      if (fields.size() < 6) continue;
      c.domain = fields[0];
      if (!c.domain.empty() && c.domain[0] == '.') c.domain.erase(0, 1);
      c.hostOnly = fields[1] != "TRUE";
      c.path = fields[2];
      c.secure = fields[3] == "TRUE";
      c.expires = std::stoll(fields[4]);
      c.name = fields[5];
      c.value = fields.size() > 6 ? fields[6] : "";
      // A removed cookie stays listed, expired, until libcurl next prunes its
      // store; it is never sent, so it is not reported either.
      if (c.expires != 0 && c.expires <= now) continue;
      cookies.push_back(c);
    }
    curl_slist_free_all(list);
  });
  return cookies;
}

void ClearCookies() {
  WithStoreHandle([](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, "ALL"); });
}
