/*
 * Keeps the faults set per path and carries out those that change what reaches the socket.
 * FaultTable holds at most one Fault per path behind a mutex: Set adds or replaces it, and Take
 * hands a matching request its fault while counting down `after` first and then `times`.
 * SendFaultyReply performs Stall, Drop, Hangup and ResetMidBody through WireStream, and
 * HugeHeaderLines supplies the extra headers for HugeHeaders.
 */
#include "site/site_faults.h"

#include <algorithm>

#include "site/http_wire.h"
#include "site/request_head.h"
#include "text/gbk_text.h"

namespace site {

void FaultTable::Set(const std::string& path, Fault fault) {
  std::lock_guard lock(mutex_);
  // Setting kind None or times 0 removes the path's entry instead of storing it.
  if (fault.kind == FaultKind::None || fault.times == 0) {
    faults_.erase(path);
  } else {
    faults_[path] = std::move(fault);
  }
}

void FaultTable::Clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

Fault FaultTable::Take(const std::string& path, const std::string& query) {
  std::lock_guard lock(mutex_);
  auto it = faults_.find(path);
  if (it == faults_.end()) return {};
  Fault fault = it->second;
  if (fault.pageOffset >= 0) {
    std::string pn;
    // The query's pn is compared as text with the offset's decimal form; a request for another
    // page gets nothing and uses up neither after nor times.
    if (!QueryValue(query, "pn", pn) || pn != DecimalText(fault.pageOffset)) return {};
  }
  if (it->second.after > 0) {
    --it->second.after;
    return {};
  }
  // A times of -1 never counts down. With times=2 and after=1, the first matching request is
  // spared, the second and third get the fault, and the third erases it.
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return fault;
}

std::vector<std::pair<std::string, std::string>> HugeHeaderLines() {
  std::vector<std::pair<std::string, std::string>> lines;
  for (int i = 0; i < 6; ++i) {
    std::string value =
        "TRACK" + DecimalText(i) + "=" + std::string(300, static_cast<char>('a' + i)) + "; Path=/; Max-Age=3600";
    lines.emplace_back("Set-Cookie", value);
  }
  lines.emplace_back("X-Trace", std::string(600, 'x'));
  lines.emplace_back("P3P", "CP=\" OTI DSP COR IVA OUR IND COM \"");
  lines.emplace_back("Tracecode", "04455138061173491978121120");
  return lines;
}

bool SendFaultyReply(WireStream& stream, const Fault& fault, const std::string& head, const std::string& body) {
  switch (fault.kind) {
    case FaultKind::Stall:
      if (fault.bodyBytes >= 0) {
        // bodyBytes is capped at the body's size; with -1, not even the head is sent.
        size_t part = std::min(body.size(), static_cast<size_t>(fault.bodyBytes));
        stream.SendAll(head + body.substr(0, part));
      }
      stream.StallUntilGone();
      return true;
    case FaultKind::Drop:
      stream.Reset();
      return true;
    case FaultKind::Hangup:
      stream.CloseGracefully();
      return true;
    case FaultKind::ResetMidBody: {
      size_t part =
          fault.bodyBytes >= 0 ? std::min(body.size(), static_cast<size_t>(fault.bodyBytes)) : body.size() / 2;
      stream.SendAll(head + body.substr(0, part));
      stream.Reset();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace site
