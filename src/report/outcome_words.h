#pragma once

// The report layer: the words for outcomes and the progress model both front ends read.

#include "net/transfer_outcome.h"
#include "run/run_observer.h"
#include "text/gbk_text.h"

// The words for how a run and its requests ended, shared by both front ends,
// and the failure a transfer's outcome stands for.

// The reason in words (GBK), one line: for a tooltip, the export, the terminal.
Text DescribeFailure(const RowFailure& failure);
// The status line's words for a fetch's end (GBK).
Text DescribeFetchEnd(FetchEnd end, int pageOffset);

// Why a reply other than the confirmation came to a request for `url`, from
// the reply and how the transfer ended.
RowFailure FailureOf(const TransferOutcome& outcome, const Text& reply, const Text& url);
