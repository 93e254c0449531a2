// The transport over libcurl: one easy handle per request, run on the
// calling thread's multi handle so that a cancellation ends it at once.
// Every request of the program comes through here (the page reads too), and
// Configure is the one place a request's options are set.
#include <curl/curl.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "net/address_policy.h"
#include "net/cookie_rules.h"
#include "net/cookie_store.h"
#include "net/curl_handles.h"
#include "net/header_text.h"
#include "net/inet.h"
#include "net/redirect_policy.h"
#include "net/system_net.h"
#include "net/url_parts.h"

namespace inet {

namespace {

// Everything a handle stands for; requests copy what they need from their
// connection and session, so the handles may be closed in any order.
struct Object {
  virtual ~Object() = default;
};

struct Session : Object {
  Text agent;
  int accessType = kOpenTypeDirect;
  Text proxy;
  std::shared_ptr<Cancellation> cancel;
  std::shared_ptr<OutcomeReport> report;
};

struct Connection : Object {
  Session session;
  Text host;
  int port = 0;
};

struct Request : Object {
  Connection connection;
  Text method;
  Text path;
  Text version;
  std::uint32_t flags = 0;
  Bytes postData;
  std::vector<std::string> headerLines;  // as given to libcurl for the first request
  curl_slist* headerList = nullptr;
  Text rawHeaders;
  Bytes body;
  Text responseUrl;          // of the last response
  CURL* easy = nullptr;      // while a transfer runs
  bool headersDone = false;  // the current response's headers are complete
  std::size_t readAt = 0;
  bool sent = false;
  bool refused = false;  // body or headers over the limits
  bool cut = false;      // a page read's body passed kMaxBodyBytes and was cut there
  long stallSeconds = 0;
  bool PageRead() const { return (flags & kFlagPageRead) != 0; }
  ~Request() override { curl_slist_free_all(headerList); }
};

template <typename T>
T* As(Handle handle) {
  return dynamic_cast<T*>(reinterpret_cast<Object*>(handle));
}

Handle HandleOf(Object* object) {
  return reinterpret_cast<Handle>(object);
}

// "scheme://host:port" of an absolute URL, empty when it does not parse.
std::string OriginOf(const std::string& url) {
  const std::optional<UrlParts> parts = ParseUrl(url);
  return parts ? parts->scheme + "://" + parts->host + ":" + std::to_string(parts->port) : std::string();
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  size_t n = size * count;
  if (request->body.size() + n > kMaxBodyBytes) {
    if (request->PageRead()) {
      request->body.append(data, kMaxBodyBytes - request->body.size());
      request->cut = true;  // a page read keeps what came up to the limit
    } else {
      request->refused = true;
    }
    return 0;  // stops the transfer: the reply is larger than any page of the site
  }
  request->body.append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<Request*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  // A status line starts a new response (after a redirect or an interim
  // 100 Continue): only the last response's headers are kept.
  if (line.substr(0, 5) == "HTTP/") {
    request->rawHeaders.clear();
    request->headersDone = false;
  }
  if (request->rawHeaders.size() + n > kMaxHeaderBytes) {
    if (!request->PageRead()) {
      request->refused = true;
      return 0;
    }
  } else {
    request->rawHeaders.append(data, n);
  }
  // The blank line ends a response's headers (a trailer's come later and set nothing).
  if ((line == "\r\n" || line == "\n") && !request->headersDone && request->easy) {
    request->headersDone = true;
    TakeReplyCookies(request->easy, request->rawHeaders, request->connection.session.cancel.get(),
                     (request->flags & kFlagNoCookies) == 0);
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* request = static_cast<Request*>(user);
  const auto& cancel = request->connection.session.cancel;
  return (cancel && cancel->IsCancelled()) ? 1 : 0;
}

bool Cancelled(const Session& session) {
  return session.cancel && session.cancel->IsCancelled();
}

class CurlImplementation : public Inet {
 public:
  Handle OpenSession(const Text& agent, int accessType, const Text& proxy, std::shared_ptr<Cancellation> cancel,
                     std::shared_ptr<OutcomeReport> report) override {
    if (accessType != kOpenTypeDirect && accessType != kOpenTypeProxy) return 0;
    EnsureReady();
    auto* session = new Session;
    session->agent = agent;
    session->accessType = accessType;
    session->proxy = proxy;
    session->cancel = std::move(cancel);
    session->report = std::move(report);
    return HandleOf(session);
  }

  Handle Connect(Handle sessionHandle, const Text& host, int port) override {
    Session* session = As<Session>(sessionHandle);
    if (!session || Cancelled(*session) || host.empty() || port <= 0 || port > 65535) return 0;
    for (char c : host) {
      if (static_cast<unsigned char>(c) <= 0x20 || c == '/' || c == '@' || c == '?' || c == '#') return 0;
    }
    auto* connection = new Connection;
    connection->session = *session;
    connection->host = host;
    connection->port = port;
    return HandleOf(connection);
  }

  Handle OpenRequest(Handle connectionHandle, const Text& method, const Text& path, const Text& version,
                     std::uint32_t flags) override {
    Connection* connection = As<Connection>(connectionHandle);
    if (!connection || Cancelled(connection->session) || method.empty()) return 0;
    auto* request = new Request;
    request->connection = *connection;
    request->method = method;
    request->path = path;
    request->version = version;
    request->flags = flags;
    return HandleOf(request);
  }

  bool SendRequest(Handle requestHandle, const Text& headers, const Bytes& body) override {
    Request* request = As<Request>(requestHandle);
    if (!request || request->sent) return false;
    request->sent = true;
    const Session& session = request->connection.session;
    // A page read still reports how it ended (stopped, timed out).
    if (Cancelled(session) && !request->PageRead()) return false;
    const RequestEasy handle;
    CURL* easy = handle.Get();
    if (!easy) return false;
    Configure(*request, easy, headers, body);
    const auto start = std::chrono::steady_clock::now();
    auto result = static_cast<CURLcode>(PerformCancellable(easy, session.cancel.get()));
    int redirects = 0;
    if (request->PageRead()) {
      long followed = 0;
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_COUNT, &followed);
      redirects = static_cast<int>(followed);
    } else if ((request->flags & kFlagNoAutoRedirect) == 0) {
      result = FollowRedirects(*request, easy, result, redirects);
    }
    if (session.report) session.report->Report(OutcomeOf(*request, easy, result, start, redirects));
    char* responseUrl = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &responseUrl) == CURLE_OK && responseUrl) {
      request->responseUrl = responseUrl;
    }
    request->easy = nullptr;
    if (!request->PageRead() && (request->refused || Cancelled(session))) {
      request->body.clear();
      request->rawHeaders.clear();
    }
    return !request->rawHeaders.empty();
  }

  bool ReadBody(Handle requestHandle, char* buffer, std::size_t size, std::size_t& read) override {
    read = 0;
    Request* request = As<Request>(requestHandle);
    if (!request || !request->sent) return false;
    if (!request->PageRead() && (request->refused || Cancelled(request->connection.session))) return false;
    std::size_t n = std::min(size, request->body.size() - request->readAt);
    request->body.copy(buffer, n, request->readAt);
    request->readAt += n;
    read = n;
    return true;
  }

  std::optional<Text> QueryRawHeaders(Handle requestHandle) override {
    Request* request = As<Request>(requestHandle);
    if (!request || request->rawHeaders.empty()) return std::nullopt;
    return request->rawHeaders;
  }

  std::optional<Text> QueryResponseUrl(Handle requestHandle) override {
    Request* request = As<Request>(requestHandle);
    if (!request || request->rawHeaders.empty() || request->responseUrl.empty()) return std::nullopt;
    return request->responseUrl;
  }

  void Close(Handle handle) override { delete reinterpret_cast<Object*>(handle); }

  void SetReceiveTimeout(Handle requestHandle, long seconds) override {
    if (Request* request = As<Request>(requestHandle)) request->stallSeconds = seconds;
  }

 private:
  static void Configure(Request& request, CURL* easy, const Text& headers, const Bytes& body) {
    const Connection& connection = request.connection;
    const Session& session = connection.session;
    // Plain http is for this machine alone: to any other host the request
    // goes over https, the default port with it.
    const bool secure = (request.flags & kFlagSecure) != 0 || !IsLoopbackHost(connection.host);
    const std::string scheme = secure ? "https" : "http";
    const int port = secure && (request.flags & kFlagSecure) == 0 && connection.port == 80 ? 443 : connection.port;
    // A page read's address is the one asked for: the scheme's own port
    // unnamed (the final address reads as it was given) and the path as given.
    const bool pageRead = request.PageRead();
    const bool ownPort = port == (secure ? 443 : 80);
    std::string url = scheme + "://" + connection.host + (pageRead && ownPort ? "" : ":" + std::to_string(port)) +
                      (pageRead ? request.path : EscapePath(request.path));
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A page read's redirect may not lead off this machine in clear text.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, pageRead && secure ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (pageRead) curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 30L);
    if (request.stallSeconds > 0) {
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, request.stallSeconds);
    }
    // A session without a proxy of its own takes the system's, as the page
    // requests do (the proxy environment variables, this machine excepted):
    // on a network where only the proxy reaches out, every request must take it.
    if (session.accessType == kOpenTypeProxy) {
      std::string proxy = ProxyFor(session.proxy, scheme);
      if (!proxy.empty() && proxy.find("://") == std::string::npos) proxy = "http://" + proxy;
      curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
    } else {
      const std::string noProxy = NoProxyList();
      curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str());
      const std::string systemProxy = SystemProxy(scheme);
      if (!systemProxy.empty()) curl_easy_setopt(easy, CURLOPT_PROXY, systemProxy.c_str());
    }
    ApplyRouting(easy);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     request.version == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    // Redirects are followed by FollowRedirects, not by libcurl; a page read's
    // by libcurl, which sends the same header text to each hop.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, pageRead ? 1L : 0L);
    if (pageRead) curl_easy_setopt(easy, CURLOPT_MAXREDIRS, static_cast<long>(kMaxRedirects));
    // A reply's cookies reach the store through its one door, each hop's as
    // its headers end (OnHeader), whether or not the request sends the store's.
    request.easy = easy;
    if ((request.flags & kFlagNoCookies) == 0) {
      UseStoreCookies(easy);
    } else {
      UseTlsSessions(easy);
    }
    if (!session.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, session.agent.c_str());

    // Only the header text goes out (and Host): libcurl's own Accept, Expect
    // and form Content-Type are removed unless the text has its own.
    std::vector<std::string> lines = HeaderLines(headers);
    for (const char* own : {"Accept", "Expect", "Content-Type"}) {
      if (!HasHeader(lines, own)) lines.push_back(std::string(own) + ":");
    }
    request.headerLines = lines;
    SetHeaderList(request, easy, lines);

    request.postData = body;
    if (request.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
      if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
      } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      }
      if (request.method == "POST" || !request.postData.empty()) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postData.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.postData.data());
      }
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &request);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  }

  static void SetHeaderList(Request& request, CURL* easy, const std::vector<std::string>& lines) {
    curl_slist* list = nullptr;
    for (const std::string& line : lines) list = curl_slist_append(list, line.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(request.headerList);
    request.headerList = list;
  }

  // Follows the redirects of a finished transfer on the same handle, whose
  // jar holds what the store holds after each hop. The follow-up is what a
  // browser sends; after the last allowed hop a further redirect is the answer.
  // Returns the last transfer's result; `followed` counts the hops made.
  static CURLcode FollowRedirects(Request& request, CURL* easy, CURLcode result, int& followed) {
    char* first = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &first);
    const std::string firstOrigin = first ? OriginOf(first) : std::string();
    Text method = request.method;
    bool bodyDropped = false;
    for (int hop = 0; hop < kMaxRedirects; ++hop) {
      if (result != CURLE_OK || request.refused || Cancelled(request.connection.session)) return result;
      long status = 0;
      char* location = nullptr;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      // Resolved against the request's URL (a relative Location included) as libcurl would follow it.
      curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &location);
      if (!IsRedirect(status) || !location) return result;
      const std::string next = UpgradedUrl(location);  // the handle owns `location` until the next transfer
      // A 307 or 308 would send a POST's body again, to wherever it points: a
      // hide must never go out twice, so the redirect is the answer.
      if (method == "POST" && !RedirectBecomesGet(status, method)) return result;
      if (RedirectBecomesGet(status, method)) {
        method = "GET";
        bodyDropped = true;
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      }
      SetHeaderList(request, easy, FollowUpLines(request.headerLines, bodyDropped, OriginOf(next) != firstOrigin));
      curl_easy_setopt(easy, CURLOPT_URL, next.c_str());
      // Only the last response's body and headers are the answer: a hop that
      // fails before its first header must not leave the hop before's
      // Set-Cookie lines to pass for its own.
      request.body.clear();
      request.rawHeaders.clear();
      result = static_cast<CURLcode>(PerformCancellable(easy, request.connection.session.cancel.get()));
      ++followed;
    }
    return result;
  }

  static TransferOutcome OutcomeOf(const Request& request, CURL* easy, CURLcode result,
                                   std::chrono::steady_clock::time_point start, int redirects) {
    TransferOutcome outcome =
        DescribeTransfer(easy, result, request.connection.session.cancel.get(), request.refused, start, redirects);
    if (request.cut && outcome.kind == TransferOutcome::Kind::Failed) outcome.kind = TransferOutcome::Kind::TooLarge;
    return outcome;
  }
};

std::atomic<Inet*> installed{nullptr};

}  // namespace

Inet& CurlInet() {
  // Never destroyed: an abandoned request thread may still call it while the
  // process ends.
  static Inet* implementation = new CurlImplementation;
  return *implementation;
}

Inet& Internet() {
  Inet* instance = installed.load();
  return instance ? *instance : CurlInet();
}

Inet* InstallInet(Inet* instance) {
  return installed.exchange(instance);
}

Inet* InstalledInet() {
  return installed.load();
}

}  // namespace inet
