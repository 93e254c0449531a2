#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "net/cookie_rules.h"
#include "net/curl_handles.h"
#include "net/routing.h"
#include "net/system_net.h"
#include "net/url_parts.h"

namespace inet {

namespace {

std::once_flag readyOnce;

// Read by every transfer, written before the first: a copy under a lock, each
// transfer holding its own reference for as long as libcurl may read it.
struct RoutingState {
  Routing routing;
  curl_slist* resolve = nullptr;
  curl_slist* connectTo = nullptr;
  ~RoutingState() {
    curl_slist_free_all(resolve);
    curl_slist_free_all(connectTo);
  }
};
std::mutex routingMutex;
std::shared_ptr<RoutingState> routingState = std::make_shared<RoutingState>();

std::shared_ptr<RoutingState> CurrentRoutingState() {
  std::lock_guard lock(routingMutex);
  return routingState;
}

}  // namespace

void EnsureReady() {
  std::call_once(readyOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

Routing SetRouting(const Routing& routing) {
  auto state = std::make_shared<RoutingState>();
  state->routing = routing;
  for (const std::string& entry : routing.resolve) state->resolve = curl_slist_append(state->resolve, entry.c_str());
  for (const std::string& entry : routing.connectTo) {
    state->connectTo = curl_slist_append(state->connectTo, entry.c_str());
  }
  std::lock_guard lock(routingMutex);
  // Never freed while a transfer may still read it: the old state stays alive
  // with the process (it is set once or twice, by a demo or a test).
  static std::vector<std::shared_ptr<RoutingState>> kept;
  kept.push_back(routingState);
  Routing before = routingState->routing;
  routingState = std::move(state);
  return before;
}

Routing CurrentRouting() {
  return CurrentRoutingState()->routing;
}

namespace {

// One transfer's sendings of its request, counted by the check below.
struct Attempts {
  CURL* easy = nullptr;
  long redirects = -1;  // the redirect count at the last sending; -1: none yet
  bool resendRefused = false;
};

// Called once a connection is made (or a kept one taken), before the request
// goes out: a request in clear text goes to this machine or nowhere, whatever
// redirect led there. And a request goes out once: when a kept connection
// dies before a byte of the reply, libcurl sends the same request again on a
// new one, though the site may have taken the first (a hide done twice). The
// transfer ends there instead, as without a kept connection; a connection
// found closed before the request is never used, so that case is untouched.
int CheckBeforeSending(void* user, char* primaryIp, char*, int, int) {
  auto* attempts = static_cast<Attempts*>(user);
  long redirects = 0;
  curl_easy_getinfo(attempts->easy, CURLINFO_REDIRECT_COUNT, &redirects);
  if (redirects == attempts->redirects) {
    attempts->resendRefused = true;
    return CURL_PREREQFUNC_ABORT;
  }
  attempts->redirects = redirects;
  char* scheme = nullptr;
  curl_easy_getinfo(attempts->easy, CURLINFO_SCHEME, &scheme);
  const bool clear = scheme && AsciiLower(scheme) == "http";
  if (!clear) return CURL_PREREQFUNC_OK;
  // In clear text, both the connection (a proxy's, when there is one) and the
  // host the request names must be this machine: a proxy on this machine
  // would otherwise carry the request, cookies and all, to the host in clear.
  if (!(primaryIp && IsLoopbackHost(primaryIp))) return CURL_PREREQFUNC_ABORT;
  char* url = nullptr;
  curl_easy_getinfo(attempts->easy, CURLINFO_EFFECTIVE_URL, &url);
  return url && IsLoopbackHost(HostOfAddress(url)) ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

}  // namespace

void ApplyRouting(CURL* easy) {
  const std::shared_ptr<RoutingState> state = CurrentRoutingState();
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const long options = SystemSslOptions(); options != 0) curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, options);
  if (state->resolve) curl_easy_setopt(easy, CURLOPT_RESOLVE, state->resolve);
  if (state->connectTo) curl_easy_setopt(easy, CURLOPT_CONNECT_TO, state->connectTo);
  if (!state->routing.trustedCertificatePem.empty()) {
    curl_blob blob{};
    blob.data = const_cast<char*>(state->routing.trustedCertificatePem.data());
    blob.len = state->routing.trustedCertificatePem.size();
    blob.flags = CURL_BLOB_COPY;
    curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);  // that certificate alone
  }
}

int PerformCancellable(CURL* easy, Cancellation* cancel) {
  DropKeptConnectionIfClosed();
  CURLM* multi = ThreadMultiHandle();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  // The multi handle outlives the transfer: outside a run's scope no
  // connection may stay in its cache for a later request.
  curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, InConnectionScope() ? 0L : 1L);
  // A cancel during the host name lookup must not wait for the lookup to end.
  curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
  Attempts attempts;
  attempts.easy = easy;
  curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, CheckBeforeSending);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, &attempts);
  curl_multi_add_handle(multi, easy);
  if (cancel) cancel->SetWake([multi] { curl_multi_wakeup(multi); });
  int running = 1;
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  while (running > 0 && !(cancel && cancel->IsCancelled())) {
    if (curl_multi_perform(multi, &running) != CURLM_OK) break;
    const int waitMs = cancel ? static_cast<int>(cancel->WaitAtMost(std::chrono::milliseconds(1000)).count()) : 1000;
    if (running > 0 && curl_multi_poll(multi, nullptr, 0, waitMs, nullptr) != CURLM_OK) break;
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
  }
  if (cancel) cancel->SetWake({});
  NoteKeptConnection(easy);
  curl_multi_remove_handle(multi, easy);
  curl_easy_setopt(easy, CURLOPT_PREREQDATA, nullptr);
  // Not a byte of the reply came before the connection died.
  if (attempts.resendRefused) return CURLE_GOT_NOTHING;
  return result;
}

TransferOutcome DescribeTransfer(CURL* easy, int code, const Cancellation* cancel, bool refused,
                                 std::chrono::steady_clock::time_point start, int redirects) {
  const auto result = static_cast<CURLcode>(code);
  TransferOutcome outcome;
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  outcome.status = status;
  outcome.redirects = redirects;
  char* text = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text) outcome.finalUrl = text;
  text = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &text) == CURLE_OK && text) outcome.location = text;
  // The bytes of the last hop's request that went out; a hop before it was answered.
  long requestBytes = 0;
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
  outcome.requestSent = redirects > 0 || requestBytes > 0;
  using Kind = TransferOutcome::Kind;
  // Cut off from outside, or at its deadline.
  if (cancel && cancel->WasCancelled()) {
    outcome.kind = Kind::Stopped;
    return outcome;
  }
  if (cancel && cancel->DeadlinePassed()) {
    outcome.kind = Kind::TimedOut;
    return outcome;
  }
  switch (result) {
    case CURLE_OK:
      outcome.kind = refused ? Kind::Failed : Kind::Answered;
      break;
    case CURLE_COULDNT_CONNECT:
      outcome.kind = Kind::Refused;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      outcome.kind = Kind::NameLookup;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      outcome.kind = Kind::TimedOut;
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      outcome.kind = Kind::Reset;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first address of a transfer may be http: only a redirect leads to
      // http where the transfer allows https alone. It is named, for the
      // request never went there.
      outcome.kind = AsciiLower(outcome.finalUrl.substr(0, 7)) == "http://" ||
                             AsciiLower(outcome.location.substr(0, 7)) == "http://"
                         ? Kind::InsecureRedirect
                         : Kind::Failed;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      outcome.kind = Kind::Certificate;
      break;
    default:
      outcome.kind = Kind::Failed;
      break;
  }
  return outcome;
}

}  // namespace inet
