#include "report/reply_judge.h"

#include <optional>

#include "net/url_parts.h"
#include "text/fixed_texts.h"

Text PathOfAddress(const Text& url) {
  Text path = "/";
  if (!url.empty() && url.front() == '/') {
    path = url;
  } else if (const std::optional<inet::UrlParts> parts = inet::ParseUrl(url)) {
    path = parts->pathAndQuery;
  }
  return path.substr(0, path.find_first_of("?#"));
}

Text HideRefusalNumber(const Text& reply) {
  // " { "errorNo" : "2" ,"data" : {  } }": blanks may vary, the number is quoted or not.
  size_t at = reply.find_first_not_of(" \t\r\n");
  if (at == Text::npos || reply[at] != '{') return {};
  at = reply.find("\"errorNo\"", at);
  if (at == Text::npos) return {};
  at = reply.find_first_not_of(" \t\r\n", at + 9);
  if (at == Text::npos || reply[at] != ':') return {};
  at = reply.find_first_not_of(" \t\r\n\"", at + 1);
  if (at == Text::npos) return {};
  const size_t end = reply.find_first_not_of("0123456789-", at);
  Text number = reply.substr(at, end == Text::npos ? Text::npos : end - at);
  if (number.empty() || number == "0") return {};
  return number;
}

bool IsLoginPage(const Text& finalUrl, const Text& reply) {
  if (!finalUrl.empty() && PathOfAddress(finalUrl).rfind("/passport", 0) == 0) return true;
  // The site's login hosts, whatever the path there.
  const Text host = inet::HostOfAddress(finalUrl);
  for (const char* loginHost : {"passport.baidu.com", "wappass.baidu.com"}) {
    if (host == loginHost) return true;
  }
  // Every page read goes through here. A list page that also carries a login
  // box of its own (answers or the end marker beside a password field) is
  // still the list; its first answer comes early, so that is looked for first.
  if (reply.find(fixed::AnswerIdLeft()) != Text::npos || FindText(reply, fixed::EndMarker()) != -1) return false;
  if (reply.find("assword") == Text::npos && reply.find("ASSWORD") == Text::npos) return false;
  const Text lower = AsciiLower(reply);
  const size_t form = lower.find("<form");
  return form != Text::npos && lower.find("type=\"password\"", form) != Text::npos;
}

TransferFailure FailureOf(const TransferOutcome& outcome, const Text& reply, const Text& url) {
  using Kind = TransferOutcome::Kind;
  TransferFailure failure;
  switch (outcome.kind) {
    case Kind::Stopped:
      failure.kind = TransferFailure::Kind::Stopped;
      break;
    case Kind::Certificate:
      failure.kind = TransferFailure::Kind::Certificate;
      failure.address = inet::HostOfAddress(outcome.finalUrl.empty() ? url : outcome.finalUrl);
      break;
    case Kind::TimedOut:
      failure.kind = TransferFailure::Kind::TimedOut;
      failure.seconds = static_cast<double>(outcome.elapsed.count()) / 1000.0;
      break;
    case Kind::Refused:
      failure.kind = TransferFailure::Kind::Refused;
      break;
    case Kind::Reset:
      failure.kind = TransferFailure::Kind::Reset;
      break;
    case Kind::NameLookup:
      failure.kind = TransferFailure::Kind::NameLookup;
      break;
    case Kind::Answered:
      failure.status = outcome.status;
      failure.reply = reply.substr(0, TransferFailure::kKeptReplyBytes);
      if (outcome.redirects > 0 && outcome.finalUrl != url) {
        failure.address = outcome.finalUrl;
      } else if (!outcome.location.empty()) {
        failure.address = outcome.location;
      }
      if (IsLoginPage(failure.address, reply)) {
        failure.kind = TransferFailure::Kind::LoginPage;
      } else if (!failure.address.empty()) {
        failure.kind = TransferFailure::Kind::Redirected;
      } else {
        failure.kind = TransferFailure::Kind::Reply;
      }
      break;
    // Only a page read meets these two (a hide's redirects are upgraded to
    // https, and its size limit reads as Failed); the page words them itself.
    case Kind::InsecureRedirect:
    case Kind::TooLarge:
    case Kind::None:
    case Kind::Failed:
      failure.kind = TransferFailure::Kind::NoReply;
      break;
  }
  return failure;
}
