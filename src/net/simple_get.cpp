#include "net/simple_get.h"

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "net/address_policy.h"
#include "net/connection_scope.h"
#include "net/url_parts.h"
#include "text/fixed_texts.h"

namespace {

std::atomic<long> stallSeconds{30};
std::atomic<long> deadlineSeconds{60};

// What a page read that never reached the transport came to.
void DescribeUnsent(const inet::Cancellation& cancel, const Text& address, TransferOutcome* outcome) {
  if (!outcome) return;
  *outcome = TransferOutcome{};
  outcome->finalUrl = address;
  outcome->kind = cancel.WasCancelled()     ? TransferOutcome::Kind::Stopped
                  : cancel.DeadlinePassed() ? TransferOutcome::Kind::TimedOut
                                            : TransferOutcome::Kind::Failed;
}

}  // namespace

void SetSimpleGetStallSeconds(long seconds) {
  stallSeconds.store(seconds);
}

long SimpleGetStallSeconds() {
  return stallSeconds.load();
}

long SetSimpleGetDeadlineSeconds(long seconds) {
  return deadlineSeconds.exchange(seconds);
}

long SimpleGetDeadlineSeconds() {
  return deadlineSeconds.load();
}

Bytes SimpleHttpGet(const Text& url) {
  return SimpleHttpGet(url, nullptr);
}

Bytes SimpleHttpGet(const Text& url, TransferOutcome* outcome) {
  Text address = inet::UpgradedUrl(TextOf(url));
  if (size_t hash = address.find('#'); hash != Text::npos) address.resize(hash);
  if (address.empty()) return {};
  // A stop of the run cuts the transfer at once; what arrived before it stays.
  const auto cancel = std::make_shared<inet::Cancellation>();
  const inet::LinkedToStop stoppable(*cancel);
  // The stall limit alone never ends a body that keeps dripping a byte now and then.
  cancel->SetDeadline(std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds.load()));
  const std::optional<inet::UrlParts> parts = inet::ParseUrl(address);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
    DescribeUnsent(*cancel, address, outcome);
    return {};
  }
  const bool secure = parts->scheme == "https";
  // HTTP/1.0 closes after the reply unless asked otherwise; within a run the
  // connection is kept for the next page.
  Text headers = "Accept: */*\r\n";
  if (inet::InConnectionScope()) headers += "Connection: keep-alive\r\n";

  inet::Inet& net = inet::Internet();
  const auto report = std::make_shared<inet::OutcomeReport>();
  const inet::Handle session = net.OpenSession(fixed::SimpleGetAgent(), inet::kOpenTypeDirect, "", cancel, report);
  const inet::Handle connection = session ? net.Connect(session, parts->host, parts->port) : 0;
  const inet::Handle request = connection ? net.OpenRequest(connection, "GET", parts->pathAndQuery, "HTTP/1.0",
                                                            inet::kFlagPageRead | (secure ? inet::kFlagSecure : 0u))
                                          : 0;
  Bytes body;
  if (request) {
    net.SetReceiveTimeout(request, stallSeconds.load());
    net.SendRequest(request, headers, {});  // whatever went wrong, the caller judges the body
    std::array<char, 65536> chunk{};
    std::size_t got = 0;
    while (net.ReadBody(request, chunk.data(), chunk.size(), got) && got > 0) body.append(chunk.data(), got);
    if (outcome) *outcome = report->Outcome();
    net.Close(request);
  } else {
    DescribeUnsent(*cancel, address, outcome);
  }
  if (connection) net.Close(connection);
  if (session) net.Close(session);
  return body;
}
