// Fuzzes the reader of the exchange record, as the request worker meets a
// damaged stream: a record read is written back to the same bytes, and the
// worker answers or refuses without touching the network.

#include <cstdint>
#include <memory>

#include "fuzz_check.h"
#include "http/request_exchange.h"
#include "http/request_worker.h"
#include "net/inet.h"

namespace {

// No session opens: the worker answers at once with empty slots.
class ClosedInet : public inet::Inet {
 public:
  inet::Handle OpenSession(const Text&, int, const Text&, std::shared_ptr<inet::Cancellation>,
                           std::shared_ptr<inet::OutcomeReport>) override {
    return 0;
  }
  inet::Handle Connect(inet::Handle, const Text&, int) override { return 0; }
  inet::Handle OpenRequest(inet::Handle, const Text&, const Text&, const Text&, std::uint32_t) override { return 0; }
  bool SendRequest(inet::Handle, const Text&, const Bytes&) override { return false; }
  bool ReadBody(inet::Handle, char*, std::size_t, std::size_t& read) override {
    read = 0;
    return false;
  }
  std::optional<Text> QueryRawHeaders(inet::Handle) override { return std::nullopt; }
  void Close(inet::Handle) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ClosedInet* net = [] {
    auto* closed = new ClosedInet;
    inet::InstallInet(closed);
    return closed;
  }();
  (void)net;
  const Bytes stream(reinterpret_cast<const char*>(data), size);

  HandOverBuffer buffer(1024 * 1024);
  buffer.Stream() = stream;
  std::optional<RequestExchange> record = buffer.Read();
  if (record) {
    std::size_t used = 4;
    for (const Bytes& slot : *record) used += 8 + slot.size();
    Check(used <= stream.size(), "a record is read from bytes that are there");
    HandOverBuffer again(1024 * 1024);
    Check(again.Write(*record), "a record read can be written");
    Check(again.Stream() == stream.substr(0, used), "writing it back gives the bytes it was read from");
    Check(!buffer.Read() || used < stream.size(), "nothing is read past the end");
  }

  HandOverBuffer worker(1024 * 1024);
  worker.Stream() = stream;
  const bool answered = RequestWorker(worker);
  Check(answered == record.has_value(), "the worker answers exactly when the record can be read");
  if (answered) {
    worker.Rewind();
    std::optional<RequestExchange> answer = worker.Read();
    Check(answer && answer->size() == kExchangeSlots, "the answer has every slot");
  }
  return 0;
}
