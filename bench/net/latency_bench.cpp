// A fetch of 1,000 answers and a hide of 200 rows over TLS through a relay
// that adds a round trip to every connection, as a user's link to the site
// has one. Each figure is in round trips per request, against the limit: a
// bare libcurl loop of the same requests on one kept-alive connection,
// measured in the same run. Also the connections each run opened.
//
//   latency_bench [--rtt MS[,MS...]]   (default 40; 0: loopback alone)
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "harvest/fetch_all_answers.h"
#include "hide/hide_selected_answers.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "net/routing.h"
#include "platform/memory_window_services.h"
#include "platform/site_config.h"
#include "selection/selection.h"
#include "site/stand_in_site.h"
#include "text/fixed_texts.h"

namespace {

using Clock = std::chrono::steady_clock;

// A TCP forwarder on 127.0.0.1 in front of `upstreamPort`. Every byte is
// delivered half a round trip after it arrived, in each direction; a new
// connection's first bytes also wait for the round trip its TCP handshake
// would have cost (the relay accepts at once on loopback).
class Relay {
 public:
  Relay(int upstreamPort, std::chrono::milliseconds rtt) : upstream_(upstreamPort), rtt_(rtt) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 64) != 0) {
      std::perror("latency_bench: the relay cannot listen");
      std::exit(1);
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    std::thread([this] { AcceptLoop(); }).detach();
  }
  int Port() const { return port_; }

 private:
  struct Chunk {
    Clock::time_point due;
    std::string bytes;  // empty: the end of the stream
  };
  struct Pipe {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Chunk> chunks;
  };

  static void NoDelay(int fd) {
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }

  void AcceptLoop() {
    for (;;) {
      const int client = accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      const auto accepted = Clock::now();
      const int server = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      address.sin_port = htons(static_cast<uint16_t>(upstream_));
      if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(client);
        close(server);
        continue;
      }
      NoDelay(client);
      NoDelay(server);
      // Both ends are closed once both directions are over.
      auto ends = std::shared_ptr<int>(new int(0), [client, server](int* p) {
        close(client);
        close(server);
        delete p;
      });
      Forward(client, server, accepted + rtt_, ends);
      Forward(server, client, accepted, ends);
    }
  }

  // Reads `from` and writes to `to`, each chunk half a round trip late, not
  // before `notBefore` plus that half.
  void Forward(int from, int to, Clock::time_point notBefore, const std::shared_ptr<int>& ends) {
    auto pipe = std::make_shared<Pipe>();
    const auto half = rtt_ / 2;
    std::thread([from, notBefore, half, pipe, ends] {
      char buffer[65536];
      for (;;) {
        const ssize_t n = recv(from, buffer, sizeof buffer, 0);
        const auto due = std::max(Clock::now(), notBefore) + half;
        std::lock_guard lock(pipe->mutex);
        pipe->chunks.push_back({due, n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string()});
        pipe->ready.notify_one();
        if (n <= 0) return;
      }
    }).detach();
    std::thread([to, pipe, ends] {
      for (;;) {
        Chunk chunk;
        {
          std::unique_lock lock(pipe->mutex);
          pipe->ready.wait(lock, [&] { return !pipe->chunks.empty(); });
          chunk = std::move(pipe->chunks.front());
          pipe->chunks.pop_front();
        }
        std::this_thread::sleep_until(chunk.due);
        if (chunk.bytes.empty()) {
          shutdown(to, SHUT_WR);
          return;
        }
        for (size_t sent = 0; sent < chunk.bytes.size();) {
          const ssize_t n = send(to, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) return;
          sent += static_cast<size_t>(n);
        }
      }
    }).detach();
  }

  int upstream_;
  std::chrono::milliseconds rtt_;
  int listener_ = -1;
  int port_ = 0;
};

size_t Discard(char*, size_t size, size_t count, void*) {
  return size * count;
}

// The limit: the same requests on one kept-alive connection, one easy handle
// for all of them.
class BareLoop {
 public:
  BareLoop(const std::string& cookie, const std::string& pem, const std::string& connectTo) {
    easy_ = curl_easy_init();
    connectTo_ = curl_slist_append(nullptr, connectTo.c_str());
    cookie_ = cookie;
    pem_ = pem;
  }
  ~BareLoop() {
    curl_easy_cleanup(easy_);
    curl_slist_free_all(connectTo_);
  }
  bool Get(const std::string& url) {
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    headers = curl_slist_append(headers, "Connection: keep-alive");
    Common(url, headers);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    const bool ok = curl_easy_perform(easy_) == CURLE_OK;
    curl_slist_free_all(headers);
    return ok;
  }
  bool Post(const std::string& url, const std::string& body) {
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    headers = curl_slist_append(headers, "Expect:");
    Common(url, headers);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body.c_str());
    const bool ok = curl_easy_perform(easy_) == CURLE_OK;
    curl_slist_free_all(headers);
    return ok;
  }

 private:
  void Common(const std::string& url, curl_slist* headers) {
    curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy_, CURLOPT_COOKIE, cookie_.c_str());
    curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
    curl_blob blob{};
    blob.data = pem_.data();
    blob.len = pem_.size();
    blob.flags = CURL_BLOB_COPY;
    curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  }
  CURL* easy_;
  curl_slist* connectTo_;
  std::string cookie_;
  std::string pem_;
};

struct Figure {
  double seconds = 0;
  size_t requests = 0;
  size_t connections = 0;
};

// What the site received since `from`: requests and distinct connections.
Figure Since(const site::StandInSite& site, size_t from, double seconds) {
  const auto requests = site.Requests();
  std::set<int> connections;
  for (size_t i = from; i < requests.size(); ++i) connections.insert(requests[i].connection);
  return {seconds, requests.size() - from, connections.size()};
}

template <typename F>
double Timed(F&& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void LogIn(site::StandInSite& site, const std::string& name) {
  ClearCookies();
  Cookie cookie;
  cookie.domain = "baidu.com";
  cookie.hostOnly = false;
  cookie.secure = true;
  cookie.name = site.SessionCookieName();
  cookie.value = site.Session(name);
  StoreCookie(cookie);
}

void Print(const char* what, const Figure& run, const Figure& limit, double rttSeconds) {
  const double requests = static_cast<double>(run.requests);
  const double ratio = (run.seconds / requests) / (limit.seconds / static_cast<double>(limit.requests));
  std::printf("  %-34s %4zu req %7.2f s %7.2f ms/req", what, run.requests, run.seconds, run.seconds / requests * 1e3);
  if (rttSeconds > 0) std::printf(" %5.2f RT/req", run.seconds / (requests * rttSeconds));
  std::printf(" %3zu conn %5.2fx limit\n", run.connections, ratio);
}

bool RunAt(std::chrono::milliseconds rtt) {
  constexpr int kAnswers = 1000;
  constexpr int kHides = 200;
  site::StandInSite site;
  if (!site.Start(0) || !site.StartTls()) return false;
  Relay relay(site.TlsPort(), rtt);
  const std::string connectTo = "zhidao.baidu.com:443:127.0.0.1:" + std::to_string(relay.Port());
  inet::Routing routing;
  routing.connectTo.push_back(connectTo);
  routing.trustedCertificatePem = site.CertificatePem();
  inet::SetRouting(routing);
  SetSite(SiteConfig{});
  MemoryWindowServices window;
  window.SetLogging(false);
  InstallWindowServices(&window);
  site.AddAccount(site::StandInSite::GenerateAccount("user", "pw", kAnswers));
  site.AddAccount(site::StandInSite::GenerateAccount("bare", "pw", kAnswers));
  const double rttSeconds = std::chrono::duration<double>(rtt).count();

  // The fetch: the routine's 81 requests (two per page of answers, one for
  // the end page), then the same requests bare.
  LogIn(site, "user");
  size_t mark = site.Requests().size();
  const double fetchSeconds = Timed([] { FetchAllAnswers(); });
  const Figure fetch = Since(site, mark, fetchSeconds);
  if (window.ListRowCount(Control::超级列表框1) != kAnswers) {
    std::printf("fetch listed %d rows\n", window.ListRowCount(Control::超级列表框1));
    return false;
  }
  const std::string userCookie = site.SessionCookieName() + "=" + site.Session("user");
  mark = site.Requests().size();
  const double bareFetchSeconds = Timed([&] {
    BareLoop bare(userCookie, site.CertificatePem(), connectTo);
    for (int offset = 0; offset <= kAnswers; offset += 25) {
      for (int k = 0; k < (offset < kAnswers ? 2 : 1); ++k) bare.Get(TextOf(AnswerPageUrl(offset)));
    }
  });
  const Figure bareFetch = Since(site, mark, bareFetchSeconds);

  // The hide of the first 200 rows, then 200 hides of the other account's answers bare.
  for (int row = 0; row < window.ListRowCount(Control::超级列表框1); ++row) {
    window.ListSetRowCheck(Control::超级列表框1, row, row < kHides ? 1 : 0);
  }
  SelectionCount = kHides;
  mark = site.Requests().size();
  const double hideSeconds = Timed([] { HideSelectedAnswers(); });
  const Figure hide = Since(site, mark, hideSeconds);
  int hidden = 0;
  for (const auto& a : site.Answers("user")) hidden += a.hidden;
  if (hidden != kHides) {
    std::printf("hid %d answers, not %d\n", hidden, kHides);
    return false;
  }
  const std::string bareCookie = site.SessionCookieName() + "=" + site.Session("bare");
  const auto bareAnswers = site.Answers("bare");
  mark = site.Requests().size();
  const double bareHideSeconds = Timed([&] {
    BareLoop bare(bareCookie, site.CertificatePem(), connectTo);
    for (int i = 0; i < kHides; ++i) {
      const auto& a = bareAnswers[static_cast<size_t>(i)];
      bare.Post(TextOf(HideEndpointUrl()), fixed::HideBodyPrefix() + a.id + fixed::HideBodySeparator() + a.checkCode);
    }
  });
  const Figure bareHide = Since(site, mark, bareHideSeconds);

  std::printf("round trip %lld ms, over TLS through the relay (RT: round trips)\n",
              static_cast<long long>(rtt.count()));
  Print("bare libcurl, kept-alive: pages", bareFetch, bareFetch, rttSeconds);
  Print("FetchAllAnswers, 1,000 answers", fetch, bareFetch, rttSeconds);
  Print("bare libcurl, kept-alive: hides", bareHide, bareHide, rttSeconds);
  Print("HideSelectedAnswers, 200 rows", hide, bareHide, rttSeconds);
  // The limit itself is a little over one round trip a request (its own
  // handshakes, the relay's and the site's time): the target is taken against it.
  const auto ratio = [](const Figure& f, const Figure& limit) {
    return (f.seconds / static_cast<double>(f.requests)) / (limit.seconds / static_cast<double>(limit.requests));
  };
  const bool met =
      ratio(fetch, bareFetch) <= 1.1 && ratio(hide, bareHide) <= 1.1 && fetch.connections == 1 && hide.connections == 1;
  // On loopback (0 ms) the figures show the program's own time per request; the target is for a real link.
  if (rtt.count() > 0) {
    std::printf("  target: fetch and hide <= 1.1x the kept-alive limit, 1 connection a run: %s\n",
                met ? "met" : "NOT met");
  }
  InstallWindowServices(nullptr);
  site.Stop();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> rtts{40};
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--rtt") {
      rtts.clear();
      for (const char* p = argv[i + 1]; *p;) {
        char* end = nullptr;
        rtts.push_back(static_cast<int>(std::strtol(p, &end, 10)));
        p = *end == ',' ? end + 1 : end;
      }
    }
  }
  inet::EnsureReady();
  for (int rtt : rtts) {
    if (!RunAt(std::chrono::milliseconds(rtt))) return 1;
  }
  return 0;
}
