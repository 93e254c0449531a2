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
