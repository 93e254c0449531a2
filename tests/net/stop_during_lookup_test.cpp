// A stop while the site's host name is still being looked up cuts the request
// at once, for the fetch's GET and for the hide's request alike. Runs with a
// preloaded shim that makes one name slow to look up.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "http/web_access.h"
#include "net/inet.h"
#include "net/simple_get.h"
#include "run/run_control.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long `request` takes to return once a stop is asked 300 ms into it.
std::chrono::milliseconds ReturnAfterStop(const std::function<void()>& request) {
  EXPECT_TRUE(TryBeginRun(RunKind::Fetch));
  std::thread run(request);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stopAt = Clock::now();
  RequestStop();
  run.join();
  EndRun();
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stopAt);
}

class StopDuringLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without the shim the name would go to a real resolver: never asked.
    if (!dlsym(RTLD_DEFAULT, "quillmere_slow_lookup_shim")) GTEST_SKIP() << "the slow-lookup shim is not preloaded";
    inet::EnsureReady();
    LinkStopToTransport();  // as each program does at start-up
  }
};

TEST_F(StopDuringLookupTest, SimpleGetReturnsAtOnce) {
  Bytes body = "unchanged";
  const auto took = ReturnAfterStop([&] { body = SimpleHttpGet("http://slow.invalid:9/page"); });
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_TRUE(body.empty());
}

TEST_F(StopDuringLookupTest, WebAccessReturnsAtOnceAndSaysStopped) {
  TransferOutcome outcome;
  const auto took = ReturnAfterStop([&] {
    WebAccessParams params;
    params.method = 1;
    params.postData = "cm=100121&co=1+2";
    params.outcome = &outcome;
    Text url = "http://slow.invalid:9/submit/user";
    WebAccess(url, params);
  });
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(outcome.kind, TransferOutcome::Kind::Stopped);
}

}  // namespace
