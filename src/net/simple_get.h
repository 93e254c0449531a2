#pragma once

#include <cstddef>

#include "net/inet.h"
#include "net/transfer_outcome.h"
#include "text/gbk_text.h"

// GET with the old-browser agent, HTTP/1.0, "Accept: */*", the system proxy
// (proxy environment variables), the shared cookies, redirects followed. The
// address is cut at its first "#". Returns the body whatever the status; empty
// bytes when nothing could be read; what arrived when the body broke off or
// was cut. A stop reaches it through the installed inet::StopLink. It is a
// page read (inet::kFlagPageRead) through the installed inet::Inet.
Bytes SimpleHttpGet(const Text& url);
// The same, and says how the transfer ended (status, redirects, final address).
Bytes SimpleHttpGet(const Text& url, TransferOutcome* outcome);

// A GET that stalls (no byte for this many seconds) ends with what it has.
// Bodies are cut at kSimpleGetMaxBytes.
void SetSimpleGetStallSeconds(long seconds);
long SimpleGetStallSeconds();
// And a GET ends this many seconds after it began, whatever still trickles
// in (a time-out). Returns the limit before.
long SetSimpleGetDeadlineSeconds(long seconds);
long SimpleGetDeadlineSeconds();
// A body over this size is cut there (TransferOutcome::Kind::TooLarge).
constexpr size_t kSimpleGetMaxBytes = 64u * 1024u * 1024u;
