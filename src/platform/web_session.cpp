#include "platform/web_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/inet.h"
#include "platform/run_control.h"
#include "text/fixed_texts.h"

extern char** environ;

namespace {

std::once_flag curlOnce;

// libcurl asks the share to lock each kind of data it holds.
std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) { shareLocks[static_cast<size_t>(data)].lock(); }
void UnlockShare(CURL*, curl_lock_data data, void*) { shareLocks[static_cast<size_t>(data)].unlock(); }

CURLSH* MakeShare() {
  EnsureCurlReady();
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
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
  UseSharedCookies(easy.handle);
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

std::atomic<long> stallSeconds{30};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Bytes*>(user);
  size_t n = size * count;
  if (body->size() + n > kSimpleGetMaxBytes) {
    body->append(data, kSimpleGetMaxBytes - body->size());
    return 0;  // stop: the reply is larger than any page of the site
  }
  body->append(data, n);
  return n;
}

// The hosts that the system proxy is not used for: those the environment
// names, and, as browsers do, this machine itself.
std::string NoProxyList() {
  std::string list = "127.0.0.1,localhost,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* value = std::getenv(name);
    if (!value || !*value) continue;
    if (std::string(value) == "*") return "*";
    return std::string(value) + "," + list;
  }
  return list;
}

std::mutex openerMutex;
std::function<void(const Text&)> browserOpener;

// The environment as the user gave it; never destroyed (read by the opener
// while the process may be ending).
std::once_flag userEnvironmentOnce;
std::atomic<const std::vector<std::string>*> userEnvironment{nullptr};

void SpawnXdgOpen(const Text& url) {
  std::string address = url;
  char program[] = "xdg-open";
  char* argv[] = {program, address.data(), nullptr};
  // The program's own environment carries the browser engine's switches (its
  // sandbox off when run as root): a browser that the opener starts must not
  // inherit them.
  std::vector<char*> envp;
  char** environment = environ;
  if (const std::vector<std::string>* kept = userEnvironment.load()) {
    for (const std::string& entry : *kept) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    environment = envp.data();
  }
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Nothing else goes over: the engine's sockets and shared memory or a
  // request's connection would otherwise live as long as the opened browser.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (posix_spawnp(&pid, program, &actions, &attributes, argv, environment) == 0) {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

void EnsureCurlReady() {
  std::call_once(curlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CURLSH* SharedCookieStore() {
  static CURLSH* share = MakeShare();  // lives until the process ends
  return share;
}

void UseSharedCookies(CURL* handle) {
  curl_easy_setopt(handle, CURLOPT_SHARE, SharedCookieStore());
  curl_easy_setopt(handle, CURLOPT_COOKIEFILE, "");  // cookie engine on, reads no file
}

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
  // libcurl skips an empty name and takes the first attribute as the cookie
  // ("=v; path=/" stores "path=/"); "=" or ";" would shift the pair, and
  // blanks around the name would be trimmed away.
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (name.empty() || name.find_first_of("=;\r\n") != std::string::npos || blank(name.front()) || blank(name.back())) {
    return false;
  }
  CURLU* parsed = curl_url();
  std::string host;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
    char* h = nullptr;
    if (curl_url_get(parsed, CURLUPART_HOST, &h, 0) == CURLUE_OK && h) host = h;
    curl_free(h);
  }
  curl_url_cleanup(parsed);
  if (host.empty()) return false;
  std::string value = data;
  std::string attributes;
  if (size_t semi = data.find(';'); semi != std::string::npos) {
    value = data.substr(0, semi);
    attributes = data.substr(semi);
  }
  // Set-Cookie form with the host as its default domain.
  std::string line = "Set-Cookie: " + name + "=" + value + attributes;
  std::string lowered = AsciiLower(attributes);
  if (lowered.find("domain=") == std::string::npos) line += "; domain=" + host;
  WithStoreHandle([&](CURL* h) { curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str()); });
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

void SetSimpleGetStallSeconds(long seconds) { stallSeconds.store(seconds); }

Bytes SimpleHttpGet(const Text& url) {
  Text address = TextOf(url);
  if (size_t hash = address.find('#'); hash != Text::npos) address.resize(hash);
  if (address.empty()) return {};
  EnsureCurlReady();
  EasyHandle easy;
  if (!easy.handle) return {};
  CURL* h = easy.handle;
  Bytes body;
  curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(h, CURLOPT_USERAGENT, fixed::SimpleGetAgent().c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  const std::string noProxy = NoProxyList();
  curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  UseSharedCookies(h);
  // A stop of the run cuts the transfer at once; what arrived before it stays.
  auto cancel = std::make_shared<inet::Cancellation>();
  const StopGuard stoppable(cancel);
  inet::PerformCancellable(h, cancel.get());  // whatever went wrong, the caller judges the body alone
  curl_slist_free_all(headers);
  return body;
}

bool StartThread(std::function<void(int)> routine, int parameter) {
  try {
    std::thread([routine = std::move(routine), parameter] { routine(parameter); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void KeepUserEnvironment() {
  std::call_once(userEnvironmentOnce, [] {
    auto* kept = new std::vector<std::string>;
    for (char** entry = environ; entry && *entry; ++entry) kept->emplace_back(*entry);
    userEnvironment.store(kept);
  });
}

void SetBrowserOpener(std::function<void(const Text&)> opener) {
  std::lock_guard lock(openerMutex);
  browserOpener = std::move(opener);
}

void OpenUrlInBrowser(const Text& url) {
  std::function<void(const Text&)> opener;
  {
    std::lock_guard lock(openerMutex);
    opener = browserOpener;
  }
  if (opener) {
    opener(url);
  } else {
    SpawnXdgOpen(url);
  }
}
