// The routing every transfer shares (net/routing.h) and the checks of the
// peer's certificate and name that go with it.
#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <vector>

#include "net/curl_handles.h"
#include "net/routing.h"
#include "net/system_net.h"

namespace inet {

namespace {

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

}  // namespace inet
