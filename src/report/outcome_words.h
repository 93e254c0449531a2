#pragma once

// The report layer: the words for outcomes and the progress model both front ends read.

#include "net/transfer_outcome.h"
#include "run/run_observer.h"
#include "text/gbk_text.h"

// The words for how a run and its requests ended, shared by both front ends,
// and the failure a transfer's outcome stands for.

// The reason in words (GBK), one short line for a tooltip and the terminal:
// what happened, the page's title or first line of text, and what to do next
// where there is something to do.
Text DescribeFailure(const RowFailure& failure);
// The reason and everything known about the reply, the whole reply included
// (GBK, several lines): for the clipboard and the export.
Text DescribeFailureInFull(const RowFailure& failure);
// The status line's words for a fetch's end (GBK).
Text DescribeFetchEnd(FetchEnd end, int pageOffset);

// The site's login page: a final address whose path starts with "/passport"
// (where the site sends a visitor without a valid login), or a page that
// holds the login form (a form with a password field).
bool IsLoginPage(const Text& finalUrl, const Text& reply);

// Why a reply other than the confirmation came to a request for `url`, from
// the reply and how the transfer ended.
RowFailure FailureOf(const TransferOutcome& outcome, const Text& reply, const Text& url);
