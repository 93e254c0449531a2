#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "cli/interrupt_watch.h"
#include "run/run_control.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> quitAtOnce{false};
std::atomic<Language> language{Language::English};
// The terminal settings to put back before quitting; written before
// `terminalSaved` is set, read only after it is seen set.
termios savedTerminal{};
std::atomic<bool> terminalSaved{false};

void WriteErr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(STDERR_FILENO, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void Quit() {
  if (terminalSaved.load()) tcsetattr(STDIN_FILENO, TCSANOW, &savedTerminal);
  WriteErr("\n");
  std::_Exit(kExitStopped);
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
    if (quitAtOnce.load()) {
      // At a question: its line ends, and says what became of it.
      WriteErr("\n" + Say(language.load(), Msg::Cancelled));
      Quit();
    }
    // A progress line may be drawn on the terminal: start clear of it.
    if (isatty(STDERR_FILENO)) WriteErr("\r\x1b[K");
    WriteErr(Say(language.load(), Msg::StoppingRun) + "\n");
    RequestStop();
    sigwait(&signals, &received);
    Quit();
  }).detach();
}

bool Interrupted() {
  return interrupted.load();
}

void QuitOnInterrupt(bool atOnce) {
  quitAtOnce = atOnce;
}

void SetInterruptLanguage(Language chosen) {
  language = chosen;
}

struct EchoOff::Saved {
  termios terminal{};
};

EchoOff::EchoOff(bool terminal) : saved_(std::make_unique<Saved>()) {
  if (!terminal || tcgetattr(STDIN_FILENO, &saved_->terminal) != 0) return;
  termios quiet = saved_->terminal;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  savedTerminal = saved_->terminal;
  terminalSaved = true;
  active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  if (!active_) terminalSaved = false;
}

EchoOff::~EchoOff() {
  if (!active_) return;
  terminalSaved = false;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_->terminal);
}
