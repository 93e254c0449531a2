/*
 * Ctrl+C handling on a thread of its own: SIGINT is blocked in the caller and taken with sigwait,
 * so the handling runs as ordinary code. The first signal sets the flag the front end polls and
 * asks the run to stop, unless QuitOnInterrupt made it quit at once. A second signal ends the
 * process with kExitStopped.
 */
#include "cli/interrupt_watch.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "run/run_control.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> quitAtOnce{false};

// Writes with write(2) directly and goes on after partial writes; it gives up on an error or a
// zero-byte write.
void Say(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void WatchInterrupts() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([signals] {
    int received = 0;
    sigwait(&signals, &received);
    interrupted = true;
    // A progress line may be drawn on the terminal: start clear of it.
    if (isatty(STDERR_FILENO)) Say("\r\x1b[K");
    if (quitAtOnce.load()) {
      Say("\n");
      // _Exit runs no destructors or atexit handlers, so no stream flush or thread join can hold
      // up the quit.
      std::_Exit(kExitStopped);
    }
    Say("stopping: the request in flight is cancelled and nothing more is sent (Ctrl+C again quits at once)\n");
    RequestStop();
    sigwait(&signals, &received);
    Say("\n");
    std::_Exit(kExitStopped);
  }).detach();
}

bool Interrupted() {
  return interrupted.load();
}

void QuitOnInterrupt(bool atOnce) {
  quitAtOnce = atOnce;
}
