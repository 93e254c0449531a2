#pragma once

// What a reply from the site means: the login page, a refusal, or which
// failure a transfer's outcome stands for. The page reader and the hide judge
// their replies here; the words for the verdicts are in outcome_words. It sits
// in report, below the page reader, because the words quote a refusal's number.

#include "net/transfer_outcome.h"
#include "run/run_observer.h"
#include "text/gbk_text.h"

// The path of "scheme://host:port/path?query", or of "/path?query", without
// the query: where a reply sent the request on to.
Text PathOfAddress(const Text& url);

// The number of the site's JSON refusal of a hide ("{ "errorNo" : "2" ,...}"
// gives "2"); empty when the reply is no such refusal. The site answers a
// repeated hide this way.
Text HideRefusalNumber(const Text& reply);

// The site's login page: a final address whose path starts with "/passport"
// (where the site sends a visitor without a valid login) or whose host is
// one of the site's login hosts (passport.baidu.com, wappass.baidu.com; the
// host as the URL parser reads it, user-info and all), or a page that holds
// the login form (a form with a password field).
bool IsLoginPage(const Text& finalUrl, const Text& reply);

// Why a reply other than the confirmation came to a request for `url`, from
// the reply and how the transfer ended.
TransferFailure FailureOf(const TransferOutcome& outcome, const Text& reply, const Text& url);
