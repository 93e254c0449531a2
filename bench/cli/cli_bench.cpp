// `quillmere-cli list` of a 10,000-answer account (400 pages, 801 requests):
// the real program as a child process writing its table to /dev/null, against
// a bare libcurl loop making the same requests, measured in the same run and
// interleaved round by round. The loop runs in a child process too (this
// program started again with --bare-loop), so both pay a process start and
// talk across processes to the same stand-in site in this process.
//
// A third figure splits the difference: FetchAllAnswers alone over the
// in-memory window in a child process (--fetch-only), the routine the program
// runs, without the front end around it.
#include <curl/curl.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "harvest/fetch_all_answers.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/memory_window_services.h"
#include "platform/site_config.h"
#include "site/stand_in_site.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kAnswers = 10'000;
constexpr int kRequests = 801;

size_t Collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

// One GET as the fetch makes it: a handle of its own, HTTP/1.0, the session cookie.
size_t BareGet(const std::string& url, const std::string& cookie) {
  CURL* h = curl_easy_init();
  std::string reply;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_COOKIE, cookie.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
  curl_easy_perform(h);
  curl_easy_cleanup(h);
  return reply.size();
}

// Every page request of the fetch, in its order.
int BareLoop(const std::string& port, const std::string& cookie) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string base = "http://127.0.0.1:" + port + "/uhome/answer?filter=1&pn=";
  size_t bytes = 0;
  for (int offset = 0; offset <= kAnswers; offset += 25) {
    const int times = offset < kAnswers ? 2 : 1;  // the end-marker page is asked for once
    for (int k = 0; k < times; ++k) bytes += BareGet(base + std::to_string(offset), cookie);
  }
  return bytes > 0 ? 0 : 1;
}

int FetchOnly(const std::string& port, const std::string& session) {
  inet::EnsureReady();
  SetSite(LocalSiteConfig(std::stoi(port)));
  Cookie cookie;
  cookie.domain = "127.0.0.1";
  cookie.name = "BDUSS";
  cookie.value = session;
  StoreCookie(cookie);
  MemoryWindowServices window;
  InstallWindowServices(&window);
  FetchAllAnswers();
  return window.Rows().size() == kAnswers ? 0 : 1;
}

// Runs a program with its output to /dev/null; its exit code. `cpuSeconds`
// gets the processor time it used (user and system): on a machine others
// share, a steadier figure than the time on the clock.
int Run(std::vector<std::string> args, const std::string& cookie, double& cpuSeconds) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = {"QUILLMERE_COOKIE=" + cookie, "no_proxy=127.0.0.1"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--bare-loop") return BareLoop(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--fetch-only") return FetchOnly(argv[2], argv[3]);

  constexpr int kRounds = 7;
  inet::EnsureReady();
  site::StandInSite server;
  server.AddAccount(site::StandInSite::GenerateAccount("bench", "pw", kAnswers));
  if (!server.Start()) {
    std::fprintf(stderr, "cli_bench: cannot start the site\n");
    return 1;
  }
  const std::string session = server.Session("bench");
  const std::string cookie = server.SessionCookieName() + "=" + session;
  const std::string port = std::to_string(server.Port());
  const struct {
    const char* name;
    std::vector<std::string> args;
  } runs[] = {
      {"baseline: bare libcurl loop, same requests", {"/proc/self/exe", "--bare-loop", port, cookie}},
      {"FetchAllAnswers alone, in-memory window", {"/proc/self/exe", "--fetch-only", port, session}},
      {"quillmere-cli list > /dev/null", {QUILLMERE_CLI_PATH, "--site-host", "127.0.0.1:" + port, "list"}},
  };
  std::vector<std::vector<double>> seconds(std::size(runs));
  std::vector<std::vector<double>> cpu(std::size(runs));
  for (int round = 0; round < kRounds; ++round) {
    for (size_t r = 0; r < std::size(runs); ++r) {
      server.ClearRequests();
      const auto start = Clock::now();
      double cpuSeconds = 0;
      const int code = Run(runs[r].args, cookie, cpuSeconds);
      seconds[r].push_back(std::chrono::duration<double>(Clock::now() - start).count());
      cpu[r].push_back(cpuSeconds);
      if (code != 0 || server.Requests().size() != kRequests) {
        std::printf("%s ended with %d after %zu requests (%d expected)\n", runs[r].name, code, server.Requests().size(),
                    kRequests);
        return 1;
      }
    }
  }
  std::printf("list of %d answers (%d requests), each a child process, median of %d rounds\n", kAnswers, kRequests,
              kRounds);
  for (size_t r = 0; r < std::size(runs); ++r) {
    std::printf("  %-45s %8.3f s  (processor %.3f s)\n", runs[r].name, Median(seconds[r]), Median(cpu[r]));
  }
  std::printf("  ratio quillmere-cli list / bare loop           %8.2fx  (target <= 1.3x)\n",
              Median(seconds[2]) / Median(seconds[0]));
  std::printf("  ratio FetchAllAnswers alone / bare loop        %8.2fx\n", Median(seconds[1]) / Median(seconds[0]));
  std::printf("  ratio quillmere-cli list / FetchAllAnswers     %8.2fx  (the front end's own share)\n",
              Median(seconds[2]) / Median(seconds[1]));
  return 0;
}
