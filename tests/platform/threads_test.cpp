/*
 * Tests the thread and browser-opening helpers. StartThread must run a routine with its parameter,
 * and an opener set by SetBrowserOpener must replace the default. The default opener, run from a
 * forked child, must launch the first xdg-open on PATH with the environment KeepUserEnvironment
 * saved and only descriptors 0 to 2. The child takes that snapshot before setting the engine
 * variables and changing a setting, so the record the opener writes shows which environment it was
 * given.
 */
#include "platform/threads.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(StartThreadTest, RunsTheRoutineDetachedWithItsParameter) {
  std::atomic<int> seen{0};
  EXPECT_TRUE(StartThread([&](int p) { seen = p; }, 1));
  // The thread is detached, so nothing can be joined: the test polls up to 500 times at 2 ms,
  // about one second, for the value.
  for (int i = 0; i < 500 && seen == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(seen.load(), 1);
}

TEST(OpenUrlTest, InstalledOpenerReceivesTheAddress) {
  std::vector<Text> opened;
  SetBrowserOpener([&](const Text& url) { opened.push_back(url); });
  OpenUrlInBrowser("http://127.0.0.1/publisher/home");
  // Set back to nullptr so that later calls get the default opener again.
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
    // The recording program is copied as xdg-open into a fresh directory, which the child puts
    // first on PATH.
    std::ifstream from(FAKE_OPENER, std::ios::binary);
    std::ofstream to(dir + "/xdg-open", std::ios::binary);
    to << from.rdbuf();
  }
  ASSERT_EQ(chmod((dir + "/xdg-open").c_str(), 0755), 0);
  const std::string url = "http://127.0.0.1:9/publisher/home";

  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The environment changes and the held descriptors stay inside the child, away from the test
  // process.
  if (child == 0) {
    setenv("PATH", (dir + ":/usr/bin:/bin").c_str(), 1);
    setenv("QUILLMERE_USER_SETTING", "kept", 1);
    unsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    KeepUserEnvironment();
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 1);
    setenv("QUILLMERE_USER_SETTING", "changed", 1);
    int pipeEnds[2];
    // A pipe, a socket and an open file, none close-on-exec; held records whether all three
    // opened, so a failed setup shows as exit status 3.
    const bool held = pipe(pipeEnds) == 0 && socket(AF_INET, SOCK_STREAM, 0) >= 0 && open("/dev/zero", O_RDONLY) >= 0;
    OpenUrlInBrowser(url);
    // The opener may run without being waited for: up to 1000 tries of 10 ms, ten seconds, for the
    // record file to appear.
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
    // Each record line is a kind, a space and the rest; fd lines carry the number and then the
    // link target, so only the number goes into the list and descriptor 0's target is kept apart.
    const std::string rest = line.substr(kind.size() + 1);
    if (kind == "arg") args.push_back(rest);
    if (kind == "fd") fds.push_back(rest.substr(0, rest.find(' ')));
    if (line.rfind("fd 0 ", 0) == 0) stdinTarget = line.substr(5);
    if (kind == "env") env.push_back(rest);
  }
  std::filesystem::remove_all(dir);
  EXPECT_EQ(args, std::vector<std::string>{url});
  // Directory order is not fixed, so the numbers are sorted before the comparison.
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(stdinTarget, "/dev/null");
  auto has = [&](const std::string& entry) { return std::find(env.begin(), env.end(), entry) != env.end(); };
  EXPECT_TRUE(has("QUILLMERE_USER_SETTING=kept"));
  // Every recorded variable is checked: none may begin with the engine prefix, and the setting
  // must keep its earlier value.
  for (const std::string& entry : env) {
    EXPECT_NE(entry.rfind("QTWEBENGINE_", 0), 0u) << entry;
    EXPECT_NE(entry.rfind("QUILLMERE_USER_SETTING=changed", 0), 0u);
  }
}

}  // namespace
