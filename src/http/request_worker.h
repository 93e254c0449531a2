#pragma once

#include <memory>

#include "http/request_exchange.h"
#include "net/inet.h"
#include "text/gbk_text.h"

// Performs the one request that the buffer's record describes, through the
// installed inet layer, and writes the answer record back over it: body in
// slot 0, collected cookies in slot 1, raw headers in slot 5. Runs on the
// request's own thread; `cancel` (may be null) lets the waiting caller abort
// the transfer. False when nothing was written back (the record could not be
// read, or the answer could not be written).
bool RequestWorker(HandOverBuffer& buffer, const std::shared_ptr<inet::Cancellation>& cancel = nullptr,
                   const std::shared_ptr<inet::OutcomeReport>& report = nullptr);

// The host of a URL, lower-cased, without scheme, user-info, port or path
// ("[::1]" for an IPv6 one); empty when the URL does not parse. A URL without
// a scheme is read as http.
Text HostOfUrl(const Text& url);
// The path with query (and fragment) of a URL; "/" when there is none.
Text PathOfUrl(const Text& url);
// The port of a URL: the one it names, else its scheme's (80 for http); 0
// when it does not parse.
int PortOfUrl(const Text& url);
// The port of an "https://" address: the one it names, 443 without one.
int SecurePortOfUrl(const Text& url);
// The text between the first `left` (searched from `start`) and the next
// `right` after it; empty when either is missing.
Text TextBetween(const Text& text, const Text& left, const Text& right, int start = 1, bool ignoreCase = true);
// The text from `start` up to the first `delimiter`; empty when it is missing.
Text TextBefore(const Text& text, const Text& delimiter, int start = 1, bool ignoreCase = false);
