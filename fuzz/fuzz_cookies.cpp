// Fuzzes what the request worker makes of a response's raw headers: the
// collected cookie text and the cookies it stores again in the shared store.
// The store is process-wide: it is emptied before and after every input.

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "http/request_exchange.h"
#include "http/request_worker.h"
#include "net/cookie_store.h"
#include "net/inet.h"

namespace {

// Answers every request with the fuzzed headers and an empty body; cookies
// go to the real store through the libcurl layer.
class ScriptedInet : public inet::Inet {
 public:
  Text rawHeaders;

  inet::Handle OpenSession(const Text&, int, const Text&, std::shared_ptr<inet::Cancellation>,
                           std::shared_ptr<inet::OutcomeReport>) override {
    return 1;
  }
  inet::Handle Connect(inet::Handle, const Text&, int) override { return 2; }
  inet::Handle OpenRequest(inet::Handle, const Text&, const Text&, const Text&, std::uint32_t) override { return 3; }
  bool SendRequest(inet::Handle, const Text&, const Bytes&) override { return true; }
  bool ReadBody(inet::Handle, char*, std::size_t, std::size_t& read) override {
    read = 0;
    return true;
  }
  std::optional<Text> QueryRawHeaders(inet::Handle) override { return rawHeaders; }
  void Close(inet::Handle) override {}
  bool SetCookie(const Text& url, const Text& name, const Text& data) override {
    return inet::CurlInet().SetCookie(url, name, data);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptedInet* net = [] {
    inet::EnsureReady();
    auto* scripted = new ScriptedInet;
    inet::InstallInet(scripted);
    return scripted;
  }();
  net->rawHeaders.assign(reinterpret_cast<const char*>(data), size);
  ClearCookies();

  HandOverBuffer buffer;
  Check(buffer.Write({"http://site.example/p", "GET", "", "", "", "", BoolText(true)}), "the record is written");
  Check(RequestWorker(buffer), "the worker answers");
  buffer.Rewind();
  std::optional<RequestExchange> answer = buffer.Read();
  Check(answer && answer->size() == kExchangeSlots, "a whole answer comes back");
  const Text& collected = (*answer)[1];
  Check(collected.empty() || collected.back() == ';', "the collected text ends with ';'");
  Check((*answer)[5] == TextOf(net->rawHeaders), "the raw headers come back up to their first zero byte");

  for (const Cookie& cookie : StoredCookies()) {
    Check(!cookie.name.empty(), "no stored cookie without a name");
    Check(collected.find(cookie.name) != Text::npos, "every stored cookie was among the collected pairs");
  }
  ClearCookies();
  return 0;
}
