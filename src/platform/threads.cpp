#include "platform/threads.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::mutex openerMutex;
std::function<void(const Text&)> browserOpener;

// The environment as the user gave it; never destroyed (read by the opener
// while the process may be ending).
std::once_flag userEnvironmentOnce;
std::atomic<const std::vector<std::string>*> userEnvironment{nullptr};

void SpawnXdgOpen(const Text& url) {
  std::string address = url;
  char program[] = "xdg-open";
  char* argv[] = {program, address.data(), nullptr};
  // The program's own environment carries the browser engine's switches (its
  // sandbox off when run as root): a browser that the opener starts must not
  // inherit them.
  std::vector<char*> envp;
  char** environment = environ;
  if (const std::vector<std::string>* kept = userEnvironment.load()) {
    for (const std::string& entry : *kept) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    environment = envp.data();
  }
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Nothing else goes over: the engine's sockets and shared memory or a
  // request's connection would otherwise live as long as the opened browser.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (posix_spawnp(&pid, program, &actions, &attributes, argv, environment) == 0) {
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

bool StartThread(std::function<void(int)> routine, int parameter) {
  try {
    std::thread([routine = std::move(routine), parameter] { routine(parameter); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void KeepUserEnvironment() {
  std::call_once(userEnvironmentOnce, [] {
    auto* kept = new std::vector<std::string>;
    for (char** entry = environ; entry && *entry; ++entry) kept->emplace_back(*entry);
    userEnvironment.store(kept);
  });
}

void SetBrowserOpener(std::function<void(const Text&)> opener) {
  std::lock_guard lock(openerMutex);
  browserOpener = std::move(opener);
}

std::function<void(const Text&)> CurrentBrowserOpener() {
  std::lock_guard lock(openerMutex);
  return browserOpener;
}

void OpenUrlInBrowser(const Text& url) {
  std::function<void(const Text&)> opener;
  {
    std::lock_guard lock(openerMutex);
    opener = browserOpener;
  }
  if (opener) {
    opener(url);
  } else {
    SpawnXdgOpen(url);
  }
}
