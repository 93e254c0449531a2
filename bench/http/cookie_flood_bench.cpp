// Hide-style POSTs through WebAccess before any reply that sets 6,000
// cookies, after 10 such replies and after 60, measured in this run. Prints
// how long one such reply takes and the ratio of the requests after 60 to
// those after 10 (target: at most 1.3: the store takes 50 cookies a reply at
// most and stops growing at its cap, so the requests stop slowing down).
// With --new-names each reply's cookies have new names, and the store fills
// up to its cap: the later requests then carry that many cookies.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "http/web_access.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "text/fixed_texts.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRequests = 500;
constexpr int kFloods = 60;
constexpr int kCookiesAReply = 6000;
// Each reply the same names (a store of 50), or new ones (a store at its cap).
bool newNames = false;

double Hides(const std::string& url, int requests) {
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < requests; ++i) {
    Text address = url;
    if (WebAccess(address, {.method = 1, .postData = Text("cm=100121&co=1+a")}) != fixed::HideSuccessReply()) {
      std::fprintf(stderr, "request failed\n");
      std::exit(1);
    }
  }
  return std::chrono::duration<double>(Clock::now() - start).count() / requests;
}

}  // namespace

int main(int argc, char** argv) {
  newNames = argc > 1 && std::string(argv[1]) == "--new-names";
  inet::EnsureReady();
  ClearCookies();
  StoreCookie({.domain = "127.0.0.1", .name = "BDUSS", .value = "session"});
  httplib::Server server;
  int flood = 0;
  server.Post("/submit/user", [](const httplib::Request&, httplib::Response& response) {
    response.set_content(fixed::HideSuccessReply(), "text/html");
  });
  server.Post("/flood", [&flood](const httplib::Request&, httplib::Response& response) {
    for (int i = 0; i < kCookiesAReply; ++i) {
      response.headers.emplace("Set-Cookie",
                               "f" + std::to_string(newNames ? flood : 0) + "x" + std::to_string(i) + "=1; Path=/");
    }
    ++flood;
    response.set_content(fixed::HideSuccessReply(), "text/html");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const std::string base = "http://127.0.0.1:" + std::to_string(port);

  Hides(base + "/submit/user", 50);  // warm-up
  const double none = Hides(base + "/submit/user", kRequests);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kFloods / 6; ++i) Hides(base + "/flood", 1);
  const double before = Hides(base + "/submit/user", kRequests);
  for (int i = kFloods / 6; i < kFloods; ++i) Hides(base + "/flood", 1);
  const double floodEach = std::chrono::duration<double>(Clock::now() - start).count() / kFloods;
  const double after = Hides(base + "/submit/user", kRequests);
  server.stop();
  serving.join();

  std::printf("%d replies of %d Set-Cookie lines each: %.1f ms a reply; %zu cookies stored\n", kFloods, kCookiesAReply,
              floodEach * 1e3, StoredCookies().size());
  std::printf("hides before any such reply:  %8.1f us/request\n", none * 1e6);
  std::printf("hides after %2d such replies: %8.1f us/request\n", kFloods / 6, before * 1e6);
  std::printf("hides after %2d such replies: %8.1f us/request\n", kFloods, after * 1e6);
  std::printf("ratio after %d / after %d: %.2fx (target <= 1.30x: no slowdown that grows with the replies)\n", kFloods,
              kFloods / 6, after / before);
  return 0;
}
