// What libcurl's result codes and a transfer's state come to, as a
// TransferOutcome.
#include <curl/curl.h>

#include "net/curl_handles.h"

namespace inet {

TransferOutcome DescribeTransfer(CURL* easy, int code, const Cancellation* cancel, bool refused,
                                 std::chrono::steady_clock::time_point start, int redirects) {
  const auto result = static_cast<CURLcode>(code);
  TransferOutcome outcome;
  outcome.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  outcome.status = status;
  outcome.redirects = redirects;
  char* text = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &text) == CURLE_OK && text) outcome.finalUrl = text;
  text = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_REDIRECT_URL, &text) == CURLE_OK && text) outcome.location = text;
  // The bytes of the last hop's request that went out; a hop before it was answered.
  long requestBytes = 0;
  curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestBytes);
  outcome.requestSent = redirects > 0 || requestBytes > 0;
  using Kind = TransferOutcome::Kind;
  // Cut off from outside, or at its deadline.
  if (cancel && cancel->WasCancelled()) {
    outcome.kind = Kind::Stopped;
    return outcome;
  }
  if (cancel && cancel->DeadlinePassed()) {
    outcome.kind = Kind::TimedOut;
    return outcome;
  }
  switch (result) {
    case CURLE_OK:
      outcome.kind = refused ? Kind::Failed : Kind::Answered;
      break;
    case CURLE_COULDNT_CONNECT:
      outcome.kind = Kind::Refused;
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      outcome.kind = Kind::NameLookup;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      outcome.kind = Kind::TimedOut;
      break;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      outcome.kind = Kind::Reset;
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      // The first address of a transfer may be http: only a redirect leads to
      // http where the transfer allows https alone. It is named, for the
      // request never went there.
      outcome.kind = AsciiLower(outcome.finalUrl.substr(0, 7)) == "http://" ||
                             AsciiLower(outcome.location.substr(0, 7)) == "http://"
                         ? Kind::InsecureRedirect
                         : Kind::Failed;
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
      outcome.kind = Kind::Certificate;
      break;
    default:
      outcome.kind = Kind::Failed;
      break;
  }
  return outcome;
}

}  // namespace inet
