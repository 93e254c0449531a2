#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/site_faults.h"

// The faults written as text, as the demo's environment and quillmere-site's
// --fault take them: entries separated by ";", each
// "KIND PATH [pn=OFFSET] [times=N] [ms=N] [status=N] [bytes=N] [after=N] [taken=0|1]".
// KIND: latency (needs ms), stall, reset, wrongcounts, error (status, default
// 500), redirect (status, default 302), hugeheaders, drop, close, drip (bytes
// a step, ms between steps), hangup, refuse.
// after=N spares the first N matching requests; taken=0 leaves the request unhandled.
namespace site {

struct FaultEntry {
  std::string path;  // e.g. "/uhome/answer"
  Fault fault;
  std::string text;  // the entry as written, for echoing back
};

// Blank entries are skipped. False, with `error` saying what could not be
// read, when any entry does not parse; `entries` is then left empty.
bool ParseFaultList(std::string_view list, std::vector<FaultEntry>& entries, std::string& error);

}  // namespace site
