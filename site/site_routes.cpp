#include "site/site_routes.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "site/site_pages.h"
#include "text/fixed_texts.h"

namespace site {
namespace {

// The account whose session cookie this is (const or not, as the accounts are).
template <class Accounts>
auto FindBySession(Accounts& accounts, const std::string& session) -> decltype(&accounts.front()) {
  // An empty cookie never matches any account.
  if (session.empty()) return nullptr;
  for (auto& account : accounts) {
    if (account.session == session) return &account;
  }
  return nullptr;
}

// Everything but the unreserved characters as %XY, so the whole URL rides in one query value.
std::string PercentEncode(std::string_view text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // The cast keeps bytes above 0x7F from indexing the table with a negative value: byte 0xC4
    // becomes "%C4".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += hex[byte >> 4];
      out += hex[byte & 15];
    }
  }
  return out;
}

// What the site answers a page or a hide that needs a login and has none: off
// to the login page, which brings the visitor back to the page asked for.
SiteReply ToLogin(const RecordedRequest& request, const std::string& path, const std::string& query) {
  const std::string host = HeaderValue(request, "Host");
  const std::string origin = host.empty() ? std::string() : (request.tls ? "https://" : "http://") + host;
  const std::string original = origin + path + (query.empty() ? std::string() : "?" + query);
  SiteReply reply;
  reply.status = 302;
  const std::string location = origin + "/passport?login&tpl=zd&u=" + PercentEncode(original);
  reply.headers.emplace_back("Location", location);
  reply.body = RedirectPage(location);
  return reply;
}

}  // namespace

// Only headers named Cookie, in any letter case, are read. Each is split at ";" and trimmed, and
// the name must match exactly. The first match in header order wins, and only the first "="
// splits, so "a=1; BDUSS=x=y" yields "x=y". An item without "=" is skipped.
std::string SessionOf(const RecordedRequest& request) {
  const std::string wanted = SiteRoutes::kSessionCookie;
  for (const auto& [name, value] : request.headers) {
    if (!EqualsIgnoreCase(name, "Cookie")) continue;
    size_t pos = 0;
    while (pos < value.size()) {
      size_t semi = value.find(';', pos);
      std::string item = TrimmedBlanks(
          std::string_view(value).substr(pos, semi == std::string::npos ? std::string::npos : semi - pos));
      size_t eq = item.find('=');
      if (eq != std::string::npos && item.substr(0, eq) == wanted) return item.substr(eq + 1);
      if (semi == std::string::npos) break;
      pos = semi + 1;
    }
  }
  return {};
}

SiteReply SiteRoutes::Handle(const RecordedRequest& request, const std::string& path, const std::string& query,
                             const Fault& fault) {
  // The hide and login paths are matched before the static routes and get no fault, so a static
  // route on either path is never served.
  if (path == fixed::HidePath()) return HandleHide(request, query);
  if (path == "/passport") return HandleLogin(request, query);
  return Route(request, path, query, fault);
}

Bytes SiteRoutes::AnswerPage(const std::string& session, int pageOffset, bool breakOneTitle) const {
  // Copies of the shown answers: the page is built outside the lock.
  std::vector<Answer> shown;
  {
    std::lock_guard lock(mutex_);
    const Account* account = FindBySession(accounts_, session);
    // A negative offset yields no answers. Hidden answers are not counted, so offsets run over
    // visible answers only. With an offset of 20 and a step of 10, visible answers 20 to 29 are
    // copied and the loop stops when the count reaches 30; widening to long long keeps an offset
    // near INT_MAX from overflowing.
    if (account && pageOffset >= 0) {
      int visible = 0;
      for (const Answer& answer : account->answers) {
        if (answer.hidden) continue;
        if (visible >= pageOffset) shown.push_back(answer);
        if (++visible >= static_cast<long long>(pageOffset) + fixed::kPageStep) break;
      }
    }
  }
  std::vector<const Answer*> pointers;
  for (const Answer& answer : shown) pointers.push_back(&answer);
  // With a broken title asked for, the middle answer loses its right delimiter: index 5 of 10, or
  // index 0 on an empty page.
  return AnswerListPage(pointers, pageOffset, breakOneTitle ? static_cast<int>(pointers.size()) / 2 : -1);
}

SiteReply SiteRoutes::Route(const RecordedRequest& request, const std::string& path, const std::string& query,
                            const Fault& fault) const {
  SiteReply reply;
  // HEAD counts as GET here.
  bool isGet = request.requestLine.rfind("GET ", 0) == 0 || request.requestLine.rfind("HEAD ", 0) == 0;
  {
    std::lock_guard lock(mutex_);
    // Fixed routes come first and answer any method, without a login.
    auto it = staticRoutes_.find(path);
    if (it != staticRoutes_.end()) {
      reply.body = it->second.first;
      reply.contentType = it->second.second;
      return reply;
    }
  }
  if (path == "/uhome/answer") {
    if (!isGet) {
      reply.status = 405;
      reply.body = ErrorPage(405);
      return reply;
    }
    std::string pn;
    // No or a malformed "pn" reads as 0; one past any list holds the end marker.
    int pageOffset = 0;
    // from_chars reads a leading number and stops at the first other character. So "25abc" gives
    // 25, "-5" or "abc" leave 0, and "3000000000" or any longer run of digits saturates at
    // INT_MAX, a page past every list.
    if (QueryValue(query, "pn", pn)) {
      long long value = 0;
      auto result = std::from_chars(pn.data(), pn.data() + pn.size(), value);
      if (result.ec == std::errc::result_out_of_range || value > INT_MAX) {
        pageOffset = INT_MAX;
      } else if (result.ec == std::errc() && value > 0) {
        pageOffset = static_cast<int>(value);
      }
    }
    const std::string session = SessionOf(request);
    {
      std::lock_guard lock(mutex_);
      // The login is checked before the faults that shape the page, so an unknown session is
      // redirected whatever the fault.
      if (!FindBySession(accounts_, session)) return ToLogin(request, path, query);
    }
    // SamePage serves the first page for every offset, and WrongCounts breaks one title.
    if (fault.kind == FaultKind::SamePage) pageOffset = 0;
    reply.body = AnswerPage(session, pageOffset, fault.kind == FaultKind::WrongCounts);
    if (fault.kind == FaultKind::ExtraCode) {
      // Ahead of the first answer, so that pairing by order would shift every code by one.
      const size_t list = reply.body.find("<ul class=\"answer-list\"");
      const size_t line = list == std::string::npos ? list : reply.body.find('\n', list);
      // The extra code goes on the line after the list's opening tag; without that tag the body is
      // left as it is.
      if (line != std::string::npos) {
        reply.body.insert(line + 1, "<b" + fixed::CheckCodeLeft() + "0f0f0f0f" + fixed::CheckCodeRight() + "x</b>\n");
      }
    }
    return reply;
  }
  if (path == "/" || path.empty()) {
    std::string name;
    {
      std::lock_guard lock(mutex_);
      if (const Account* account = FindBySession(accounts_, SessionOf(request))) name = account->name;
    }
    reply.body = ReturnPage(name);
    return reply;
  }
  if (path == "/publisher/home" || path == "/publisher/help" || path == "/publisher/downloads") {
    reply.body = PublisherPage(path);
    return reply;
  }
  reply.status = 404;
  reply.body = ErrorPage(404);
  return reply;
}

SiteReply SiteRoutes::HandleHide(const RecordedRequest& request, const std::string& query) {
  SiteReply reply;
  reply.contentType = "application/json; charset=gbk";
  // Any method but POST gets error 1 before the login check; a missing session is then redirected
  // before the body is looked at.
  if (request.requestLine.rfind("POST ", 0) != 0) {
    reply.body = SubmitErrorReply(1);
    return reply;
  }
  // The body is taken byte for byte, not form-decoded: a check code may hold "&", "+" or spaces.
  // Ids are digits, so the first "+" after the prefix ends the id.
  const std::string& body = request.body;
  const Text& prefix = fixed::HideBodyPrefix();
  std::string session = SessionOf(request);
  // The lock is held to the end because the matching answer is changed in place.
  std::lock_guard lock(mutex_);
  Account* account = FindBySession(accounts_, session);
  if (!account) return ToLogin(request, fixed::HidePath(), query);
  // A body of the prefix followed by "123+a b&c" gives id "123" and check code "a b&c". A body
  // without the prefix, or without a "+" after it, gets error 2.
  size_t plus = body.find('+', prefix.size());
  if (body.compare(0, prefix.size(), prefix) != 0 || plus == std::string::npos) {
    reply.body = SubmitErrorReply(2);
    return reply;
  }
  std::string id = body.substr(prefix.size(), plus - prefix.size());
  std::string checkCode = body.substr(plus + 1);
  for (Answer& answer : account->answers) {
    // Id and check code must both match exactly. An answer already hidden is skipped, so a
    // repeated hide gets error 2.
    if (answer.id == id && answer.checkCode == checkCode && !answer.hidden) {
      answer.hidden = true;
      reply.body = fixed::HideSuccessReply();
      return reply;
    }
  }
  reply.body = SubmitErrorReply(2);
  return reply;
}

SiteReply SiteRoutes::HandleLogin(const RecordedRequest& request, const std::string& query) {
  SiteReply reply;
  // The form posts back to /passport with the same query, so the return address in "u" survives a
  // failed attempt.
  std::string action = "/passport" + (query.empty() ? std::string() : "?" + query);
  // Any method but POST shows the form without a notice.
  if (request.requestLine.rfind("POST ", 0) != 0) {
    reply.body = LoginPage(action, {});
    return reply;
  }
  std::string name;
  std::string password;
  QueryValue(request.body, "username", name);
  QueryValue(request.body, "password", password);
  name = PercentDecode(name, true);
  password = PercentDecode(password, true);
  std::string session;
  {
    std::lock_guard lock(mutex_);
    for (const Account& account : accounts_) {
      // Every account is compared and the last match wins; AddAccount keeps names unique.
      if (account.name == name && account.password == password) session = account.session;
    }
  }
  if (session.empty()) {
    reply.body = LoginPage(action, GbkFromUtf8("用户名或密码错误，请重新输入"));
    return reply;
  }
  std::string returnAddress;
  // A missing "u" leaves the address empty, which fails the checks below and becomes "/".
  if (QueryValue(query, "u", returnAddress)) returnAddress = PercentDecode(returnAddress, false);
  // Only back to a page of a web site, never to another scheme, and no byte that could end the header line.
  bool printable = std::all_of(returnAddress.begin(), returnAddress.end(),
                               [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
  bool webPage = returnAddress.rfind("http://", 0) == 0 || returnAddress.rfind("https://", 0) == 0 ||
                 returnAddress.rfind('/', 0) == 0;
  if (!printable || !webPage) returnAddress = "/";
  reply.status = 302;
  // The cookie is set on the redirect itself, so the page it leads to is already logged in.
  reply.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
  reply.headers.emplace_back("Location", returnAddress);
  reply.body = RedirectPage(returnAddress);
  return reply;
}

void SiteRoutes::AddAccount(Account account) {
  // A session is made only when none is given. An FNV-1a style 64-bit hash of name, newline and
  // password seeds a linear congruential step, and each of 64 steps picks one of 62 letters and
  // digits from the high bits. The same name and password therefore always give the same
  // 64-character session.
  if (account.session.empty()) {
    // Stable per account, so a printed cookie stays valid across restarts.
    unsigned long long hash = 1469598103934665603ull;
    for (char c : account.name + '\n' + account.password) {
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    }
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (int i = 0; i < 64; ++i) {
      hash = hash * 6364136223846793005ull + 1442695040888963407ull;
      account.session += digits[(hash >> 33) % 62];
    }
  }
  std::lock_guard lock(mutex_);
  // An account whose name is already held replaces the old one in its place; otherwise it is
  // appended.
  for (Account& existing : accounts_) {
    if (existing.name == account.name) {
      existing = std::move(account);
      return;
    }
  }
  accounts_.push_back(std::move(account));
}

// Returns a copy taken under the lock; an unknown name gives an empty list.
std::vector<Answer> SiteRoutes::Answers(const std::string& accountName) const {
  std::lock_guard lock(mutex_);
  for (const Account& account : accounts_) {
    if (account.name == accountName) return account.answers;
  }
  return {};
}

// Empty for an unknown name.
std::string SiteRoutes::Session(const std::string& accountName) const {
  std::lock_guard lock(mutex_);
  for (const Account& account : accounts_) {
    if (account.name == accountName) return account.session;
  }
  return {};
}

void SiteRoutes::AddStaticRoute(const std::string& path, Bytes body, std::string contentType) {
  std::lock_guard lock(mutex_);
  // A second route on the same path replaces the first.
  staticRoutes_[path] = {std::move(body), std::move(contentType)};
}

}  // namespace site
