#include "net/simple_get.h"

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "net/address_policy.h"
#include "net/curl_handles.h"
#include "net/system_net.h"
#include "text/fixed_texts.h"

namespace {

std::atomic<long> stallSeconds{30};
std::atomic<long> deadlineSeconds{60};

struct Received {
  Bytes body;
  bool cut = false;  // the body passed kSimpleGetMaxBytes
};

size_t AppendBody(char* data, size_t size, size_t count, void* user) {
  auto* received = static_cast<Received*>(user);
  Bytes& body = received->body;
  size_t n = size * count;
  if (body.size() + n > kSimpleGetMaxBytes) {
    body.append(data, kSimpleGetMaxBytes - body.size());
    received->cut = true;
    return 0;  // stop: the reply is larger than any page of the site
  }
  body.append(data, n);
  return n;
}

// Each hop's headers, for the store's one door as they end.
struct HopHeaders {
  CURL* easy = nullptr;
  const inet::Cancellation* stop = nullptr;
  std::string text;
  bool done = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* hop = static_cast<HopHeaders*>(user);
  const size_t n = size * count;
  const std::string_view line(data, n);
  if (line.substr(0, 5) == "HTTP/") {
    hop->text.clear();
    hop->done = false;
  }
  if (hop->text.size() + n <= inet::kMaxHeaderBytes) hop->text.append(data, n);
  if ((line == "\r\n" || line == "\n") && !hop->done) {
    hop->done = true;
    inet::TakeReplyCookies(hop->easy, hop->text, hop->stop, true);
  }
  return n;
}

}  // namespace

void SetSimpleGetStallSeconds(long seconds) {
  stallSeconds.store(seconds);
}

long SimpleGetStallSeconds() {
  return stallSeconds.load();
}

long SetSimpleGetDeadlineSeconds(long seconds) {
  return deadlineSeconds.exchange(seconds);
}

long SimpleGetDeadlineSeconds() {
  return deadlineSeconds.load();
}

Bytes SimpleHttpGet(const Text& url) {
  return SimpleHttpGet(url, nullptr);
}

Bytes SimpleHttpGet(const Text& url, TransferOutcome* outcome) {
  Text address = inet::UpgradedUrl(TextOf(url));
  if (size_t hash = address.find('#'); hash != Text::npos) address.resize(hash);
  if (address.empty()) return {};
  inet::EnsureReady();
  const inet::RequestEasy easy;
  CURL* h = easy.Get();
  if (!h) return {};
  Received received;
  curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
  // HTTP/1.0 closes after the reply unless asked otherwise; within a run the
  // connection is kept for the next page.
  if (inet::InConnectionScope()) headers = curl_slist_append(headers, "Connection: keep-alive");
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may not lead off this machine in clear text.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR,
                   AsciiLower(address.substr(0, 8)) == "https://" ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_setopt(h, CURLOPT_USERAGENT, fixed::SimpleGetAgent().c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 20L);
  const std::string noProxy = inet::NoProxyList();
  curl_easy_setopt(h, CURLOPT_NOPROXY, noProxy.c_str());
  const std::string systemProxy = inet::SystemProxy(AsciiLower(address.substr(0, 8)) == "https://" ? "https" : "http");
  if (!systemProxy.empty()) curl_easy_setopt(h, CURLOPT_PROXY, systemProxy.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds.load());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &received);
  inet::UseStoreCookies(h);
  inet::ApplyRouting(h);
  // A stop of the run cuts the transfer at once; what arrived before it stays.
  inet::Cancellation cancel;
  const inet::LinkedToStop stoppable(cancel);
  HopHeaders hop{h, &cancel, {}, false};
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &hop);
  const auto start = std::chrono::steady_clock::now();
  // The stall limit alone never ends a body that keeps dripping a byte now and then.
  cancel.SetDeadline(start + std::chrono::seconds(deadlineSeconds.load()));
  const int result = inet::PerformCancellable(h, &cancel);  // whatever went wrong, the caller judges the body
  if (outcome) {
    long redirects = 0;
    curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
    *outcome = inet::DescribeTransfer(h, result, &cancel, false, start, static_cast<int>(redirects));
    if (received.cut && outcome->kind == TransferOutcome::Kind::Failed) outcome->kind = TransferOutcome::Kind::TooLarge;
  }
  curl_slist_free_all(headers);
  return std::move(received.body);
}
