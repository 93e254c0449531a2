// One transfer run to its end on the calling thread's multi handle, with
// the checks made before each sending of its request.
#include <curl/curl.h>

#include "net/address_policy.h"
#include "net/curl_handles.h"
#include "net/url_parts.h"

namespace inet {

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

}  // namespace inet
