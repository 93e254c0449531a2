/*
 * Tests SimpleHttpGet against a local scripted HTTP server: the exact request bytes, direct
 * connection for loopback despite a proxy, the shared cookie store in both directions, what comes
 * back on failures, the stall limit and the size cap, and which cookie names StoreCookieForUrl
 * refuses. The fixture readies curl and empties the cookie store before and after each test, so
 * cookies do not carry from one test into the next. StartThread and the browser opener are tested
 * here as well, the opener through a forked child that launches a recording xdg-open placed first
 * on PATH.
 */
#include "platform/web_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "support/raw_http_server.h"
#include "text/fixed_texts.h"

namespace {

using test_support::RawHttpServer;
using test_support::ScriptedReply;

class SimpleGetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureCurlReady();
    // The cookie store is shared by every request, so it is emptied here and again in TearDown.
    ClearCookies();
  }
  void TearDown() override { ClearCookies(); }
};

TEST_F(SimpleGetTest, RequestBytesAreExactlyTheOldBrowserForm) {
  RawHttpServer server(ScriptedReply::Answer("page body"));
  // The fragment "#top" is dropped from the request line while the query is kept; the request is
  // HTTP/1.0 with only Host, User-Agent and Accept.
  EXPECT_EQ(SimpleHttpGet(server.Url("/uhome/answer?filter=1&pn=25#top")), "page body");
  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].raw, "GET /uhome/answer?filter=1&pn=25 HTTP/1.0\r\n"
                             "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n"
                             "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
                             "Accept: */*\r\n"
                             "\r\n");
}

// The system proxy is used, as a browser uses it, but never for this machine
// itself: a stand-in site on loopback gets the request (and the session
// cookie) directly, whatever the proxy variables say.
TEST_F(SimpleGetTest, LoopbackNeverGoesThroughTheProxy) {
  RawHttpServer site(ScriptedReply::Answer("from the site"));
  RawHttpServer proxy(ScriptedReply::Answer("from the proxy"));
  // Both spellings of no_proxy are saved and cleared so that only the loopback rule itself can
  // keep the request off the proxy; afterwards an empty saved value is left unset.
  const std::string saved = std::getenv("no_proxy") ? std::getenv("no_proxy") : "";
  const std::string savedUpper = std::getenv("NO_PROXY") ? std::getenv("NO_PROXY") : "";
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  setenv("http_proxy", proxy.Url("").c_str(), 1);
  const Bytes direct = SimpleHttpGet(site.Url("/page"));
  const Bytes byName = SimpleHttpGet("http://localhost:" + std::to_string(site.Port()) + "/page");
  // A host that is not this machine still goes through the proxy.
  const Bytes elsewhere = SimpleHttpGet("http://answers.invalid/page");
  unsetenv("http_proxy");
  if (!saved.empty()) setenv("no_proxy", saved.c_str(), 1);
  if (!savedUpper.empty()) setenv("NO_PROXY", savedUpper.c_str(), 1);
  EXPECT_EQ(direct, "from the site");
  EXPECT_EQ(byName, "from the site");
  EXPECT_EQ(elsewhere, "from the proxy");
  // Only the request for the other host reached the proxy, and it went in absolute form.
  ASSERT_EQ(proxy.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].requestLine, "GET http://answers.invalid/page HTTP/1.0");
}

TEST_F(SimpleGetTest, SharedCookiesGoOutAndStoredOnesComeBack) {
  // Every reply sets fresh=1, so the store holds it from the first request on.
  RawHttpServer server(ScriptedReply::Answer("ok", "Set-Cookie: fresh=1; Path=/\r\n"));
  Cookie login;
  login.domain = "127.0.0.1";
  login.name = "BDUSS";
  login.value = "abc123";
  StoreCookie(login);
  // The same cookie under another domain must not go to 127.0.0.1.
  Cookie elsewhere = login;
  elsewhere.domain = "example.org";
  elsewhere.value = "not-for-this-host";
  StoreCookie(elsewhere);

  SimpleHttpGet(server.Url("/a"));
  SimpleHttpGet(server.Url("/b"));

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].Header("Cookie"), "BDUSS=abc123");
  // The reply's cookie went into the same store and out with the next request.
  const std::string both = requests[1].Header("Cookie");
  // The order of the two cookies is not fixed, so either order passes.
  EXPECT_TRUE(both == "BDUSS=abc123; fresh=1" || both == "fresh=1; BDUSS=abc123") << both;

  // After removal only the cookie taken from a reply is left to send.
  RemoveCookie(login);
  SimpleHttpGet(server.Url("/c"));
  EXPECT_EQ(server.Requests().back().Header("Cookie"), "fresh=1");
}

TEST_F(SimpleGetTest, FailuresGiveWhatArrivedOrNothing) {
  // ResetMidBody sends 10 of the 16 body bytes and then resets. The server is on the heap so it
  // can be destroyed later, leaving its URL with nothing listening.
  auto server = std::make_unique<RawHttpServer>(ScriptedReply::ResetMidBody("0123456789abcdef", 10));
  // A body cut off in the middle: the bytes that came.
  EXPECT_EQ(SimpleHttpGet(server->Url("/")), "0123456789");

  // Error statuses still give their body.
  server->SetReply(ScriptedReply::Answer("not found page", "", 404, "Not Found"));
  EXPECT_EQ(SimpleHttpGet(server->Url("/")), "not found page");

  // Nothing listening, no address, an address that does not parse, another scheme.
  const std::string gone = server->Url("/");
  server.reset();
  // Each of these ends with an empty result, the same as a reply whose body is empty.
  EXPECT_EQ(SimpleHttpGet(gone), "");
  EXPECT_EQ(SimpleHttpGet(""), "");
  EXPECT_EQ(SimpleHttpGet("#only-a-fragment"), "");
  EXPECT_EQ(SimpleHttpGet("http://[broken/"), "");
  EXPECT_EQ(SimpleHttpGet("ftp://127.0.0.1/"), "");
}

TEST_F(SimpleGetTest, StalledServerEndsTheRequest) {
  RawHttpServer server(ScriptedReply::Stall());
  // The stall limit is lowered to one second to keep the test short; the five-second bound leaves
  // room, and the limit is set back to 30 at the end.
  SetSimpleGetStallSeconds(1);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SimpleHttpGet(server.Url("/")), "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  SetSimpleGetStallSeconds(30);
}

TEST_F(SimpleGetTest, HugeReplyIsCut) {
  // The server sends 1000 bytes beyond the cap; exactly kSimpleGetMaxBytes come back.
  RawHttpServer server(ScriptedReply::Huge(kSimpleGetMaxBytes + 1000));
  EXPECT_EQ(SimpleHttpGet(server.Url("/")).size(), kSimpleGetMaxBytes);
}

TEST_F(SimpleGetTest, CookieNamesTheStoreCannotHoldAreRefused) {
  // libcurl would read "=v; path=/" as a cookie named "path".
  for (const char* name : {"", " a", "a ", "a=b", "a;b", "a\r\nb"}) {
    // An empty name, edge spaces, '=', ';' and line breaks are refused, whatever the value holds.
    EXPECT_FALSE(StoreCookieForUrl("http://h/", name, "v; path=/")) << name;
  }
  // A URL with no host is refused even with a valid name, and none of the refused cookies reached
  // the store.
  EXPECT_FALSE(StoreCookieForUrl("no host", "a", "v"));
  EXPECT_TRUE(StoredCookies().empty());
  // A space inside the name is accepted and stored as given.
  EXPECT_TRUE(StoreCookieForUrl("http://h/", "a b", "v"));
  ASSERT_EQ(StoredCookies().size(), 1u);
  EXPECT_EQ(StoredCookies()[0].name, "a b");
}

TEST(StartThreadTest, RunsTheRoutineDetachedWithItsParameter) {
  std::atomic<int> seen{0};
  EXPECT_TRUE(StartThread([&](int p) { seen = p; }, 1));
  // The routine runs detached; polling for up to about a second stands in for a join.
  for (int i = 0; i < 500 && seen == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(seen.load(), 1);
}

TEST(OpenUrlTest, InstalledOpenerReceivesTheAddress) {
  std::vector<Text> opened;
  SetBrowserOpener([&](const Text& url) { opened.push_back(url); });
  OpenUrlInBrowser("http://127.0.0.1/publisher/home");
  // Cleared so that later calls use the default opener.
  SetBrowserOpener(nullptr);
  EXPECT_EQ(opened, std::vector<Text>{"http://127.0.0.1/publisher/home"});
}

// In a child process of its own, as the program is at its start: the user's
// environment is kept, then the program sets its engine switches and holds
// descriptors without close-on-exec. The opener (a recording stand-in on
// PATH) must see none of them.
TEST(OpenUrlTest, TheOpenerGetsTheUsersEnvironmentAndOnlyTheStandardDescriptors) {
  char dirTemplate[] = "/tmp/quillmere-opener.XXXXXX";
  ASSERT_NE(mkdtemp(dirTemplate), nullptr);
  const std::string dir = dirTemplate;
  {
    // Copied as xdg-open into a new directory, which the child puts first on PATH.
    std::ifstream from(FAKE_OPENER, std::ios::binary);
    std::ofstream to(dir + "/xdg-open", std::ios::binary);
    to << from.rdbuf();
  }
  ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0755), 0);
  const std::string url = "http://127.0.0.1:9/publisher/home";

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
    setenv("QUILLMERE_USER_SETTING", "kept", 1);
    unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    // The snapshot is taken here: after the setting is "kept" and the engine variables are
    // cleared, before either is changed.
    KeepUserEnvironment();
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 1);
    setenv("QUILLMERE_USER_SETTING", "changed", 1);
    int pipeEnds[2];
    // Three descriptors without close-on-exec; a failure to open any of them makes the child exit
    // with 3.
    const bool held = pipe(pipeEnds) == 0 && socket(AF_INET, SOCK_STREAM, 0) >= 0 && open("/dev/zero", O_RDONLY) >= 0;
    OpenUrlInBrowser(url);
    // Waits up to ten seconds, in 10 ms steps, for the renamed record file.
    for (int i = 0; i < 1000 && access((dir + "/record").c_str(), F_OK) != 0; ++i) usleep(10000);
    _exit(held ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(dir + "/record");
  ASSERT_TRUE(in) << "the opener did not run";
  std::vector<std::string> args, fds, env;
  std::string stdinTarget;
  for (std::string line; std::getline(in, line);) {
    const std::string kind = line.substr(0, line.find(' '));
    const std::string rest = line.substr(kind.size() + 1);
    if (kind == "arg") args.push_back(rest);
    if (kind == "fd") fds.push_back(rest.substr(0, rest.find(' ')));
    // The text after the prefix "fd 0 " is where standard input points.
    if (line.rfind("fd 0 ", 0) == 0) stdinTarget = line.substr(5);
    if (kind == "env") env.push_back(rest);
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(args, std::vector<std::string>{url});
  // Sorted because directory order is not fixed.
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(stdinTarget, "/dev/null");
  auto has = [&](const std::string& entry) { return std::find(env.begin(), env.end(), entry) != env.end(); };
  EXPECT_TRUE(has("QUILLMERE_USER_SETTING=kept"));
  for (const std::string& entry : env) {
    EXPECT_NE(entry.rfind("QTWEBENGINE_", 0), 0u) << entry;
    EXPECT_NE(entry.rfind("QUILLMERE_USER_SETTING=changed", 0), 0u);
  }
}

}  // namespace
