#include "platform/process_hardening.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>

namespace {

// Runs the child with `environment` and a core limit above 0, and reads its lines.
std::map<std::string, std::string> RunChild(const std::vector<std::string>& environment) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max == RLIM_INFINITY ? 1 << 20 : core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
    std::vector<char*> env;
    for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(HARDENING_CHILD), nullptr};
    execve(HARDENING_CHILD, argv, env.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  std::map<std::string, std::string> said;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos) said[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return said;
}

// A crash leaves no core, other processes of the user cannot read the
// process's memory or environment, no TLS secret goes to a key log, and the
// pasted session is read once and gone: from the variable, from the record of
// the environment the process started with, and from every child.
TEST(ProcessHardeningTest, NoCoreNoKeyLogAndTheSessionVariableIsGone) {
  const std::string cookie = "BDUSS=secret-session-value-1234567890";
  auto said =
      RunChild({"PATH=/usr/bin:/bin", "SSLKEYLOGFILE=/tmp/quillmere-test-keys.log", "QUILLMERE_COOKIE=" + cookie});
  EXPECT_EQ(said["cookie"], cookie);
  EXPECT_EQ(said["dumpable"], "0");
  EXPECT_EQ(said["core"], "0/0");
  EXPECT_EQ(said["record-holds-cookie"], "0");
  EXPECT_EQ(said["keylog"], "unset");
  EXPECT_EQ(said["variable"], "unset");
  EXPECT_EQ(said["child-core"], "0");
  EXPECT_EQ(said["child-sees"], "0");

  said = RunChild({"PATH=/usr/bin:/bin"});
  EXPECT_EQ(said["cookie"], "(none)");
  EXPECT_EQ(said["dumpable"], "0");
}

}  // namespace
