#include "net/cookie_store.h"

#include <curl/curl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

#include "net/address_policy.h"
#include "net/cookie_rules.h"
#include "net/curl_handles.h"
#include "net/url_parts.h"

namespace {

// libcurl asks the share to lock each kind of data it holds.
std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
  shareLocks[static_cast<size_t>(data)].lock();
}
void UnlockShare(CURL*, curl_lock_data data, void*) {
  shareLocks[static_cast<size_t>(data)].unlock();
}

CURLSH* MakeShare(curl_lock_data data) {
  inet::EnsureReady();
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
  curl_share_setopt(share, CURLSHOPT_SHARE, data);
  return share;
}

// The session: the names the login stored, and the first reply since a run's
// mark that tried to change one of them.
struct SessionWatch {
  std::mutex mutex;
  std::set<std::string> names;
  std::string firstAttemptHost;
  bool taken = false;
  // Which login the store holds: a new value of a login cookie (another
  // login, another account) makes a new generation. Only a digest of each
  // value is kept.
  std::map<std::string, std::size_t> digests;
  std::uint64_t generation = 0;
  // The generation the last fetch of the list ran under, if any.
  std::optional<std::uint64_t> listedUnder;
};

std::string LoginKey(const Cookie& cookie) {
  return AsciiLower(cookie.name) + '\t' + AsciiLower(cookie.domain) + '\t' + cookie.path;
}

SessionWatch& Session() {
  static auto* watch = new SessionWatch;  // an abandoned request thread may still use it at exit
  return *watch;
}

bool IsSessionName(const std::string& name) {
  SessionWatch& watch = Session();
  std::lock_guard lock(watch.mutex);
  // libcurl replaces a cookie whose name matches in any case ("bduss" takes
  // the place of "BDUSS"), so the session's names are kept in lower case and
  // compared so.
  return watch.names.count(AsciiLower(name)) != 0;
}

void NoteSessionAttempt(const std::string& host) {
  SessionWatch& watch = Session();
  std::lock_guard lock(watch.mutex);
  if (watch.firstAttemptHost.empty()) watch.firstAttemptHost = host;
}

using CookieKey = std::tuple<std::string, std::string, std::string>;  // name, domain, path

CookieKey KeyOf(const Cookie& cookie) {
  return {cookie.name, cookie.domain, cookie.path};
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

// Counts the store's changes, so that the copy a transfer takes is made once
// a change, not once a request.
std::atomic<unsigned long long> storeGeneration{0};

// Every change to the store goes through here.
void ChangeStore(const std::string& line) {
  WithStoreHandle([&](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str()); });
  ++storeGeneration;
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
  static CURLSH* share = MakeShare(CURL_LOCK_DATA_COOKIE);  // lives until the process ends
  return share;
}

// TLS sessions apart from the cookies: a connection that a run opens again
// (the site closed the kept one) resumes its session instead of a full
// handshake, while no transfer writes the store.
CURLSH* SharedTlsSessions() {
  static CURLSH* share = MakeShare(CURL_LOCK_DATA_SSL_SESSION);
  return share;
}

void UseSharedCookies(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SHARE, SharedCookieStore());
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // cookie engine on, reads no file
}

void UseTlsSessions(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SHARE, SharedTlsSessions());
}

namespace {

// The store's cookies as lines for a jar, made again after a change.
std::shared_ptr<const std::vector<std::string>> StoreLines() {
  static std::mutex mutex;
  static unsigned long long madeAt = ~0ULL;
  static auto* lines = new std::shared_ptr<const std::vector<std::string>>;  // lives with the process
  const unsigned long long generation = storeGeneration.load();
  std::lock_guard lock(mutex);
  if (madeAt != generation || !*lines) {
    auto made = std::make_shared<std::vector<std::string>>();
    for (const Cookie& cookie : StoredCookies()) made->push_back(NetscapeLine(cookie, cookie.expires));
    *lines = std::move(made);
    madeAt = generation;
  }
  return *lines;
}

}  // namespace

void UseStoreCookies(CURL* handle) {
  UseTlsSessions(handle);
  // The handle's own jar, a copy of the store: libcurl sends from it what a
  // browser would, and whatever it reads from a reply stays in it, thrown
  // away with the handle.
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(handle, CURLOPT_COOKIELIST, "ALL");
  for (const std::string& line : *StoreLines()) curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
}

void TakeReplyCookies(CURL* handle, std::string_view headers, const Cancellation* stop, bool sendsStoreCookies) {
  bool setsCookies = false;
  for (size_t at = 0; at < headers.size() && !setsCookies;) {
    size_t end = headers.find('\n', at);
    if (end == std::string_view::npos) end = headers.size();
    setsCookies = SetCookieField(headers.substr(at, end - at)).has_value();
    at = end + 1;
  }
  if (!setsCookies) return;
  char* url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) == CURLE_OK && url)
    ::StoreReplyCookies(url, headers, stop);
  // libcurl has read the same lines into the handle's jar by its own rules:
  // only what reached the store goes out with the next hop.
  if (sendsStoreCookies) UseStoreCookies(handle);
}

}  // namespace inet

using inet::UseSharedCookies;

void StoreCookie(const Cookie& cookie) {
  {
    SessionWatch& watch = Session();
    std::lock_guard lock(watch.mutex);
    watch.names.insert(AsciiLower(cookie.name));
    const std::size_t digest = std::hash<std::string>{}(cookie.value);
    const auto [at, added] = watch.digests.try_emplace(LoginKey(cookie), digest);
    if (added || at->second != digest) {
      at->second = digest;
      ++watch.generation;
    }
  }
  ChangeStore(NetscapeLine(cookie, cookie.expires));
}

void RemoveCookie(const Cookie& cookie) {
  {
    SessionWatch& watch = Session();
    std::lock_guard lock(watch.mutex);
    if (watch.digests.erase(LoginKey(cookie)) > 0) ++watch.generation;
  }
  // The store has no delete for one cookie: replace it by an expired copy,
  // which it then drops.
  ChangeStore(NetscapeLine(cookie, 1));
}

namespace {

// The cookie a response from `url` sets by its line (name, and data with the
// attributes after ";"), under a browser's rules; nothing when they refuse it.
std::optional<Cookie> ReadReplyCookie(const std::string& url, const std::string& name, const std::string& data) {
  // An empty name, "=" or ";" would shift the pair, and blanks around the
  // name would be trimmed away: the store could not hold it as it is.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (name.empty() || name.find_first_of("=;\r\n") != std::string::npos || blank(name.front()) || blank(name.back())) {
    return std::nullopt;
  }
  // A TAB separates the fields of the line the store hands libcurl: one in a
  // name, value or attribute would shift them ("BDUSS\tTOSSED=" is read as
  // BDUSS=TOSSED).
  if (name.find('\t') != std::string::npos || data.find('\t') != std::string::npos) return std::nullopt;
  // A browser's limit, and what libcurl itself refuses to send well: a larger
  // cookie broke the requests that carried it.
  if (name.size() + 1 + data.size() > inet::kMaxCookieBytes || inet::HasControlBytes(name) ||
      inet::HasControlBytes(data)) {
    return std::nullopt;
  }
  const std::optional<inet::UrlParts> parts = inet::ParseUrl(url);
  if (!parts) return std::nullopt;
  const std::string& host = parts->host;
  const std::string& scheme = parts->scheme;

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
  if (verdict == inet::CookieVerdict::Refused) return std::nullopt;
  return cookie;
}

// Only the login sets the session: a reply's cookie of one of its names is
// never stored, be it for the session's own domain and path (a swap) or for
// another (a shadow sent beside it). One that would change nothing (the same
// cookie again) passes unnoted; any other is noted for the run.
bool KeptFromSession(const Cookie& cookie, const std::string& url) {
  if (!IsSessionName(cookie.name)) return false;
  for (const Cookie& stored : StoredCookies()) {
    if (KeyOf(stored) == KeyOf(cookie) && stored.hostOnly == cookie.hostOnly && stored.value == cookie.value &&
        stored.secure == cookie.secure && (cookie.expires == 0 || cookie.expires > std::time(nullptr))) {
      return true;
    }
  }
  NoteSessionAttempt(inet::HostOfAddress(url));
  return true;
}

// Stored as the login's are, but its name does not join the session's.
void PutInStore(const Cookie& cookie) {
  ChangeStore(NetscapeLine(cookie, cookie.expires));
}

// The pair of a Set-Cookie field: its name before the first "=", blanks
// around it dropped, and the data after it.
bool SplitField(std::string_view field, std::string& name, std::string& data) {
  const size_t equals = field.find('=');
  if (equals == std::string_view::npos) return false;
  name = inet::TrimCookieText(std::string(field.substr(0, equals)));
  data = std::string(field.substr(equals + 1));
  return true;
}

}  // namespace

bool StoreCookieForUrl(const std::string& url, const std::string& name, const std::string& data) {
  const std::optional<Cookie> cookie = ReadReplyCookie(url, name, data);
  if (!cookie || KeptFromSession(*cookie, url)) return false;
  PutInStore(*cookie);
  return true;
}

int StoreReplyCookies(const std::string& url, std::string_view rawHeaders, const inet::Cancellation* stop) {
  int read = 0;
  int stored = 0;
  std::set<CookieKey> held;
  bool heldKnown = false;
  size_t at = 0;
  while (at < rawHeaders.size() && read < inet::kMaxCookiesPerReply) {
    if (stop && stop->IsCancelled()) break;
    size_t end = rawHeaders.find('\n', at);
    if (end == std::string_view::npos) end = rawHeaders.size();
    std::string_view line = rawHeaders.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::optional<std::string_view> field = inet::SetCookieField(line);
    if (!field) continue;
    ++read;
    std::string name;
    std::string data;
    if (!SplitField(*field, name, data)) continue;
    const std::optional<Cookie> cookie = ReadReplyCookie(url, name, data);
    if (!cookie || KeptFromSession(*cookie, url)) continue;
    if (!heldKnown) {
      for (const Cookie& c : StoredCookies()) held.insert(KeyOf(c));
      heldKnown = true;
    }
    // Replies may replace what the store holds, but not grow it without end.
    if (held.count(KeyOf(*cookie)) == 0 && held.size() >= inet::kMaxStoredCookies) continue;
    held.insert(KeyOf(*cookie));
    PutInStore(*cookie);
    ++stored;
  }
  return stored;
}

void inet::MarkSessionWatch() {
  SessionWatch& watch = Session();
  std::lock_guard lock(watch.mutex);
  watch.firstAttemptHost.clear();
  watch.taken = false;
}

void inet::MarkListSession() {
  SessionWatch& watch = Session();
  std::lock_guard lock(watch.mutex);
  watch.listedUnder = watch.generation;
}

bool inet::ListSessionChanged() {
  SessionWatch& watch = Session();
  std::lock_guard lock(watch.mutex);
  return watch.listedUnder && *watch.listedUnder != watch.generation;
}

std::string inet::TakeSessionCookieAttempt() {
  SessionWatch& watch = Session();
  std::lock_guard lock(watch.mutex);
  if (watch.taken || watch.firstAttemptHost.empty()) return {};
  watch.taken = true;
  return watch.firstAttemptHost;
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
  {
    SessionWatch& watch = Session();
    std::lock_guard lock(watch.mutex);
    watch.names.clear();
    watch.firstAttemptHost.clear();
    watch.taken = false;
    watch.digests.clear();
    ++watch.generation;
    watch.listedUnder.reset();
  }
  ChangeStore("ALL");
}
