// Fuzzes what is made of a response's raw headers: the cookie text the
// request worker collects for its caller, and what the store's one door
// (StoreReplyCookies) lets in. The store is process-wide: it is emptied
// before and after every input.

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "http/request_exchange.h"
#include "http/request_worker.h"
#include "net/cookie_rules.h"
#include "net/cookie_store.h"
#include "net/inet.h"

namespace {

// Answers every request with the fuzzed headers and an empty body.
class ScriptedInet : public inet::Inet {
 public:
  // Returned for every handle, so each input sets the headers of the only reply the worker sees.
  Text rawHeaders;

  inet::Handle OpenSession(const Text&, int, const Text&, std::shared_ptr<inet::Cancellation>,
                           std::shared_ptr<inet::OutcomeReport>) override {
    // Non-zero handles at every step, unlike a closed network, so the exchange gets as far as the
    // headers.
    return 1;
  }
  inet::Handle Connect(inet::Handle, const Text&, int) override { return 2; }
  inet::Handle OpenRequest(inet::Handle, const Text&, const Text&, const Text&, std::uint32_t) override { return 3; }
  bool SendRequest(inet::Handle, const Text&, const Bytes&) override { return true; }
  bool ReadBody(inet::Handle, char*, std::size_t, std::size_t& read) override {
    // Success with zero bytes read: the body is empty.
    read = 0;
    return true;
  }
  std::optional<Text> QueryRawHeaders(inet::Handle) override { return rawHeaders; }
  void Close(inet::Handle) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Installed once for the whole process; only rawHeaders changes from one input to the next.
  static ScriptedInet* net = [] {
    inet::EnsureReady();
    auto* scripted = new ScriptedInet;
    inet::InstallInet(scripted);
    return scripted;
  }();
  net->rawHeaders.assign(reinterpret_cast<const char*>(data), size);
  // Emptied first, so the store checks below see only this input's cookies.
  ClearCookies();

  HandOverBuffer buffer;
  Check(buffer.Write({"http://site.example/p", "GET", "", "", "", "", BoolText(true)}), "the record is written");
  Check(RequestWorker(buffer), "the worker answers");
  // Rewind so that Read starts at the answer the worker wrote over the buffer.
  buffer.Rewind();
  std::optional<RequestExchange> answer = buffer.Read();
  Check(answer && answer->size() == kExchangeSlots, "a whole answer comes back");
  // Slot 1 holds the cookie text collected for the caller, and slot 5 holds the raw headers.
  const Text& collected = (*answer)[1];
  Check(collected.empty() || collected.back() == ';', "the collected text ends with ';'");
  Check((*answer)[5] == TextOf(net->rawHeaders), "the raw headers come back up to their first zero byte");

  // Nothing may be stored before StoreReplyCookies, so that it is the store's only way in.
  Check(StoredCookies().empty(), "the worker stores nothing itself");

  const int stored = StoreReplyCookies("http://site.example/p", net->rawHeaders, nullptr);
  Check(stored >= 0 && stored <= inet::kMaxCookiesPerReply, "a reply stores as many cookies as it may at most");
  for (const Cookie& cookie : StoredCookies()) {
    Check(!cookie.name.empty(), "no stored cookie without a name");
    Check(cookie.name.size() + cookie.value.size() <= inet::kMaxCookieBytes, "no stored cookie over the size limit");
    Check(!inet::HasControlBytes(cookie.name + cookie.value), "no control byte stored");
    // Finding the name is a loose check: it is a substring search over all the headers, not a
    // parse.
    Check(net->rawHeaders.find(cookie.name) != std::string::npos, "every stored cookie was in the headers");
  }
  // Cleared again, so no cookie carries over into the next input.
  ClearCookies();
  return 0;
}
