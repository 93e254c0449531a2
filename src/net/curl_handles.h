#pragma once

#include "net/inet.h"

// The pieces of the libcurl implementation that its files share. Only files
// in this folder include it; it names libcurl's handle types as libcurl's header
// declares them, so that no header has to include libcurl itself.
typedef void CURL;
typedef void CURLSH;

namespace inet {

// Runs one transfer to its end on the calling thread, on that thread's multi
// handle (kept for the thread's life, so its wake-up pipe is made once), so
// that `cancel` (may be null) ends it at once from another thread, and its
// deadline ends it by itself. The transfer's connection is closed at its end.
// One transfer at a time per thread. Returns the transfer's CURLcode;
// CURLE_ABORTED_BY_CALLBACK when it was cancelled first.
int PerformCancellable(CURL* easy, Cancellation* cancel);

// What a finished transfer came to, for a caller that wants to say why it
// failed. `refused`: the transfer was stopped for a body or headers over the
// limits. `redirects`: follow-ups made on the way.
TransferOutcome DescribeTransfer(CURL* easy, int result, const Cancellation* cancel, bool refused,
                                 std::chrono::steady_clock::time_point start, int redirects);

// Sets what every transfer to the site shares: the routing (net/routing.h)
// and the checks of the peer's certificate and name, which are never off.
void ApplyRouting(CURL* easy);

// The process-wide cookie store's share handle, and an easy handle pointed at
// it with its cookie engine on.
CURLSH* SharedCookieStore();
void UseSharedCookies(CURL* handle);

}  // namespace inet
