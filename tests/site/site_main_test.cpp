// quillmere-site's command line, run as a process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct SiteRun {
  int code = -1;
  std::string output;  // stdout and stderr together
};

SiteRun RunSite(const std::string& arguments) {
  SiteRun run;
  // A time limit, so an argument wrongly taken starts no server that the test would wait on.
  const std::string command = "timeout 10 " + std::string(QUILLMERE_SITE_BINARY) + " " + arguments + " 2>&1 </dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = pclose(pipe);
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(SiteMainTest, HelpListsTheOptions) {
  const SiteRun run = RunSite("--help");
  EXPECT_EQ(run.code, 0);
  for (const char* option : {"--answers", "--demo", "--port", "--fault", "--tls", "--cert-out"}) {
    EXPECT_NE(run.output.find(option), std::string::npos) << option << "\n" << run.output;
  }
}

// Refused before anything listens, each with a message and exit code 2.
TEST(SiteMainTest, BadArgumentsAreRefused) {
  const struct {
    const char* arguments;
    const char* message;
  } cases[] = {
      {"--answers abc", "--answers"},
      {"--answers -1", "--answers"},
      {"--answers 99999999999999999999", "--answers"},
      {"--answers 1000001", "--answers"},
      {"--port 65536", "--port"},
      {"--fault 'explode /uhome/answer'", "unknown fault"},
      {"--fault 'drop uhome'", "needs a path"},
      {"--fault 'latency /uhome/answer ms=soon'", "ms=soon"},
      {"--cert-out /tmp/x.pem", "--tls"},
      {"--no-such-option", "no-such-option"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const SiteRun run = RunSite(c.arguments);
    EXPECT_EQ(run.code, 2) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
