// The quillmere-cli program as a child process, where the process itself is
// the point: signals, exit codes, terminals and time between requests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "support/site_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A running quillmere-cli with its standard output and error collected.
class Child {
 public:
  struct Options {
    std::vector<std::string> args;
    std::optional<std::string> cookie;
    bool errOnTerminal = false;  // standard error on a pseudo-terminal
  };

  explicit Child(const Options& options) {
    int outPipe[2];
    int errPipe[2] = {-1, -1};
    int master = -1;
    int slave = -1;
    if (pipe(outPipe) != 0) std::abort();
    if (options.errOnTerminal) {
      if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::abort();
    } else if (pipe(errPipe) != 0) {
      std::abort();
    }
    std::vector<std::string> argv = {QUILLMERE_CLI_PATH};
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    std::vector<char*> argvPointers;
    for (auto& a : argv) argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int devNull = open("/dev/null", O_RDONLY);
      dup2(devNull, 0);
      dup2(outPipe[1], 1);
      dup2(options.errOnTerminal ? slave : errPipe[1], 2);
      if (options.cookie) {
        setenv("QUILLMERE_COOKIE", options.cookie->c_str(), 1);
      } else {
        unsetenv("QUILLMERE_COOKIE");
      }
      setenv("no_proxy", "127.0.0.1", 1);
      execv(argvPointers[0], argvPointers.data());
      _exit(127);
    }
    close(outPipe[1]);
    if (options.errOnTerminal) {
      close(slave);
      errFd_ = master;
    } else {
      close(errPipe[1]);
      errFd_ = errPipe[0];
    }
    outFd_ = outPipe[0];
    reader_ = std::thread([this] { Drain(); });
  }

  ~Child() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }

  void Signal(int signal) { kill(pid_, signal); }

  // The exit code, or minus the signal that killed it.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    exited_ = true;
    reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  std::string out;
  std::string err;

 private:
  void Drain() {
    pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
    int open = 2;
    while (open > 0) {
      if (poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {  // end of the pipe, or EIO once the terminal's other side is gone
          close(fds[i].fd);
          fds[i].fd = -1;
          --open;
          continue;
        }
        (i == 0 ? out : err).append(buffer, static_cast<size_t>(n));
      }
    }
  }

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  bool exited_ = false;
  std::thread reader_;
};

class CliProcessTest : public SiteFixture {
 protected:
  // A new account's cookie text.
  std::string LogInWith(int answers, const std::string& name = "u") {
    LogIn(site::StandInSite::GenerateAccount(name, "pw", answers));
    return site.SessionCookieName() + "=" + site.Session(name);
  }
  std::vector<std::string> Args(std::vector<std::string> rest) {
    rest.insert(rest.begin(), {"--site-host", "127.0.0.1:" + std::to_string(site.Port())});
    return rest;
  }
  // Waits until the site has received `count` hide requests; false after `limit`.
  bool AwaitHideRequests(size_t count, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (RequestsTo("/submit/user").size() < count) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

TEST_F(CliProcessTest, CtrlCDuringAStalledHideStopsAtOnceWithTheSummary) {
  const std::string cookie = LogInWith(4);
  site::Fault stall;
  stall.kind = site::FaultKind::Stall;
  site.SetFault("/submit/user", stall);

  Child child({Args({"hide", "--all", "--yes"}), cookie});
  ASSERT_TRUE(AwaitHideRequests(1, std::chrono::seconds(20)));
  // Let the request sit in its stall a moment, as a person would before pressing Ctrl+C.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const auto pressed = Clock::now();
  child.Signal(SIGINT);
  const int code = child.Wait();
  const auto took = Clock::now() - pressed;

  EXPECT_EQ(code, 130) << child.err;
  EXPECT_LT(took, std::chrono::seconds(1));
  EXPECT_EQ(RequestsTo("/submit/user").size(), 1u);
  // The stalled request had left: the site may have taken it, and under the stop the list is not read.
  EXPECT_NE(child.out.find("未确认: 已停止, 请求已发出, 网站可能已隐藏"), std::string::npos) << child.out;
  EXPECT_EQ(child.out.find("隐藏失败"), std::string::npos) << child.out;
  EXPECT_NE(child.out.find("0 hidden, 0 failed, 1 unconfirmed (the site may have hidden them), 3 not sent (of 4 "
                           "ticked); the unconfirmed rows were not settled: 已停止, 没有按网站的列表核对; stopped"),
            std::string::npos)
      << child.out;
  EXPECT_EQ(RequestsTo("/uhome/answer").size(), 3u) << "the fetch's pages alone";
  EXPECT_NE(child.err.find("stopping"), std::string::npos) << child.err;
}

TEST_F(CliProcessTest, NoCookieIsAUsageErrorWithAClearMessage) {
  LogInWith(2);
  Child child({Args({"list"}), std::nullopt});
  EXPECT_EQ(child.Wait(), 2);
  EXPECT_NE(child.err.find("no session: set QUILLMERE_COOKIE"), std::string::npos) << child.err;
  EXPECT_EQ(child.out, "");
  EXPECT_TRUE(site.Requests().empty());
}

TEST_F(CliProcessTest, PaceSpacesTheHideRequests) {
  const std::string cookie = LogInWith(4);
  // Watch the requests arrive: the site records each as it comes.
  std::vector<Clock::time_point> arrivals;
  Child child({Args({"hide", "--all", "--yes", "--pace", "0.3"}), cookie});
  for (size_t n = 1; n <= 4; ++n) {
    ASSERT_TRUE(AwaitHideRequests(n, std::chrono::seconds(20)));
    arrivals.push_back(Clock::now());
  }
  EXPECT_EQ(child.Wait(), 0) << child.err;
  for (size_t i = 1; i < arrivals.size(); ++i) {
    // Seen by polling every 2 ms: a gap can look up to that much shorter than it was.
    EXPECT_GE(arrivals[i] - arrivals[i - 1], std::chrono::milliseconds(300 - 5)) << "gap " << i;
  }
  EXPECT_NE(child.out.find("4 hidden, 0 failed (of 4 ticked)"), std::string::npos) << child.out;
}

TEST_F(CliProcessTest, TheProgressBarIsDrawnOnATerminalOnly) {
  for (const bool terminal : {false, true}) {
    const std::string cookie = LogInWith(3, terminal ? "on-terminal" : "on-pipe");
    Child child({Args({"hide", "--all", "--yes", "--pace", "0.3"}), cookie, terminal});
    EXPECT_EQ(child.Wait(), 0) << child.err;
    EXPECT_EQ(child.err.find("ETA") != std::string::npos, terminal) << child.err;
    EXPECT_EQ(child.err.find("[#") != std::string::npos || child.err.find("[-") != std::string::npos, terminal)
        << child.err;
    EXPECT_EQ(child.err.find('\r') != std::string::npos, terminal) << child.err;
    // The rows themselves go to standard output either way.
    EXPECT_NE(child.out.find("3 hidden, 0 failed"), std::string::npos) << child.out;
  }
}

// quillmere-cli with a pseudo-terminal as its controlling terminal and every standard stream, as
// in a terminal window: Ctrl+C is the byte 0x03 typed into it.
class TerminalChild {
 public:
  explicit TerminalChild(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUILLMERE_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> argvPointers;
    for (auto& a : argv) argvPointers.push_back(a.data());
    argvPointers.push_back(nullptr);
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ < 0) std::abort();
    if (pid_ == 0) {
      unsetenv("QUILLMERE_COOKIE");
      setenv("LANG", "C", 1);
      unsetenv("LC_ALL");
      unsetenv("LC_MESSAGES");
      setenv("no_proxy", "127.0.0.1", 1);
      execv(argvPointers[0], argvPointers.data());
      _exit(127);
    }
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        screen_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  ~TerminalChild() {
    if (!exited_) {
      kill(pid_, SIGKILL);
      Wait();
    }
    close(master_);
  }

  bool AwaitScreen(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Screen().find(text) == std::string::npos) {
      if (Clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  std::string Screen() {
    std::lock_guard lock(mutex_);
    return screen_;
  }
  void Type(const std::string& keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) std::abort();
  }
  bool EchoOn() {
    termios settings{};
    if (tcgetattr(master_, &settings) != 0) std::abort();
    return (settings.c_lflag & ECHO) != 0;
  }
  // The exit code within `limit`, or -1 if it still runs.
  int WaitFor(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > end) return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    exited_ = true;
    reader_.join();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }
  int Wait() { return WaitFor(std::chrono::hours(1)); }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::mutex mutex_;
  std::string screen_;
  std::thread reader_;
};

TEST_F(CliProcessTest, CtrlCAtTheCookiePromptQuitsAndGivesTheEchoBack) {
  LogInWith(2);
  TerminalChild child(Args({"--cookie-stdin", "list"}));
  ASSERT_TRUE(child.AwaitScreen("session cookie (not shown): ", std::chrono::seconds(20))) << child.Screen();
  EXPECT_FALSE(child.EchoOn());
  child.Type("BDUSS=half-pasted");
  child.Type("\x03");
  int code = child.WaitFor(std::chrono::seconds(3));
  if (code == -1) {  // a person would press it again
    child.Type("\x03");
    code = child.WaitFor(std::chrono::seconds(3));
  }
  EXPECT_EQ(code, 130) << child.Screen();
  EXPECT_TRUE(child.EchoOn());
  // Nothing was sent, so there is nothing in flight to speak of.
  EXPECT_EQ(child.Screen().find("request"), std::string::npos) << child.Screen();
  EXPECT_EQ(child.Screen().find("half-pasted"), std::string::npos) << child.Screen();
  EXPECT_TRUE(site.Requests().empty());
}

// Ctrl+C at the question is an answer too: the question's line ends, the
// program says so, and nothing is hidden.
TEST_F(CliProcessTest, CtrlCAtTheQuestionEndsItsLineAndSaysCancelled) {
  const std::string cookie = LogInWith(3);
  TerminalChild child(Args({"--cookie-stdin", "hide", "--all"}));
  ASSERT_TRUE(child.AwaitScreen("session cookie (not shown): ", std::chrono::seconds(20))) << child.Screen();
  child.Type(cookie + "\n");
  ASSERT_TRUE(child.AwaitScreen("hide 3 answers? [y/N] ", std::chrono::seconds(20))) << child.Screen();
  child.Type("\x03");
  EXPECT_EQ(child.WaitFor(std::chrono::seconds(3)), 130) << child.Screen();
  const std::string screen = child.Screen();
  const size_t question = screen.find("hide 3 answers? [y/N] ");
  const size_t cancelled = screen.find("cancelled", question);
  ASSERT_NE(cancelled, std::string::npos) << screen;
  // On a line of its own, after the question's.
  EXPECT_NE(screen.substr(question, cancelled - question).find('\n'), std::string::npos) << screen;
  EXPECT_EQ(screen.substr(cancelled - 1, 1), "\n") << screen;
  EXPECT_TRUE(RequestsTo("/submit/user").empty());
}

}  // namespace
