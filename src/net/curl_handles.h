#pragma once

#include <string_view>

#include "net/connection_scope.h"
#include "net/inet.h"

// The pieces of the libcurl implementation that its files share. Only files
// in this folder include it; it names libcurl's handle types as libcurl's header
// declares them, so that no header has to include libcurl itself.
typedef void CURL;
typedef void CURLSH;
typedef void CURLM;

namespace inet {

// Runs one transfer to its end on the calling thread, on that thread's multi
// handle, so that `cancel` (may be null) ends it at once from another thread,
// and its deadline ends it by itself. Inside a ConnectionScope the transfer's
// connection stays open for the thread's next transfer; outside, it is closed
// at the transfer's end. A transfer cut before its end closes its connection.
// A request goes out at most once per hop: a kept connection that dies
// before any byte of the reply ends the transfer with CURLE_GOT_NOTHING
// rather than a second sending. A request in clear text to a host other
// than this machine is refused. One transfer at a time per thread. Returns
// the transfer's CURLcode; CURLE_ABORTED_BY_CALLBACK when it was cancelled first.
int PerformCancellable(CURL* easy, Cancellation* cancel);

// The calling thread's multi handle (its connection cache), made on first use
// and again after a ConnectionScope dropped it; null when none could be made.
CURLM* ThreadMultiHandle();
// After a transfer, before it leaves the multi handle: notes the connection
// it leaves open for the next one (inside a scope).
void NoteKeptConnection(CURL* easy);
// Before a transfer: closes the thread's kept connection if the site has
// closed its end (or sent anything) since, so that a new one is opened.
void DropKeptConnectionIfClosed();

// The easy handle of one request: a new one each time. Inside a
// ConnectionScope the thread's multi handle keeps the connection between
// requests, and the process's share keeps the TLS sessions, so a connection
// opened again resumes. (A handle reused through curl_easy_reset kept growing
// libcurl's list of cookie files, one entry a request, never freed.)
class RequestEasy {
 public:
  RequestEasy();
  ~RequestEasy();
  RequestEasy(const RequestEasy&) = delete;
  RequestEasy& operator=(const RequestEasy&) = delete;
  CURL* Get() const { return handle_; }

 private:
  CURL* handle_ = nullptr;
};

// What a finished transfer came to, for a caller that wants to say why it
// failed. `refused`: the transfer was stopped for a body or headers over the
// limits. `redirects`: follow-ups made on the way.
TransferOutcome DescribeTransfer(CURL* easy, int result, const Cancellation* cancel, bool refused,
                                 std::chrono::steady_clock::time_point start, int redirects);

// Sets what every transfer to the site shares: the routing (net/routing.h)
// and the checks of the peer's certificate and name, which are never off.
// (PerformCancellable refuses clear text off this machine.)
void ApplyRouting(CURL* easy);

// The process-wide cookie store's share handle, and an easy handle pointed at
// it with its cookie engine on (for reading and writing the store itself).
CURLSH* SharedCookieStore();
void UseSharedCookies(CURL* handle);
// A transfer's handle: the process's TLS sessions (so a connection opened
// again resumes), and no cookies.
void UseTlsSessions(CURL* handle);
// The same, and a cookie jar of the handle's own holding a copy of the store:
// libcurl sends from it what a browser would, and what it reads from a reply
// never reaches the store.
void UseStoreCookies(CURL* handle);
// At the end of a response's headers (each hop of a redirect): the reply's
// cookies go into the store through its one door (StoreReplyCookies), then,
// when the handle sends the store's cookies, the handle's jar is copied again
// so that the next hop sends what the store now holds.
void TakeReplyCookies(CURL* handle, std::string_view headers, const Cancellation* stop, bool sendsStoreCookies);

}  // namespace inet
