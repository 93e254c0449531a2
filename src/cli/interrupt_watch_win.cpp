#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cli/console.h"
#include "cli/interrupt_watch.h"
#include "run/run_control.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<bool> quitAtOnce{false};
std::atomic<int> interrupts{0};
std::atomic<Language> language{Language::English};
// The console input mode to put back before quitting; written before
// `consoleSaved` is set, read only after it is seen set.
std::atomic<DWORD> savedConsoleMode{0};
std::atomic<bool> consoleSaved{false};

void WriteErr(std::string_view text) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(err, &mode)) {
    std::wstring wide(text.size(), L'\0');
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                      static_cast<int>(wide.size()));
    DWORD written = 0;
    if (n > 0) WriteConsoleW(err, wide.data(), static_cast<DWORD>(n), &written, nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(err, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

void Quit() {
  if (consoleSaved.load()) SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), savedConsoleMode.load());
  WriteErr("\n");
  std::_Exit(kExitStopped);
}

// Called by the system on a thread of its own for each Ctrl+C or Ctrl+Break.
BOOL WINAPI OnControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (interrupts.fetch_add(1) > 0) Quit();
  interrupted = true;
  // A progress line may be drawn on the console: start clear of it.
  if (IsTerminal(2)) WriteErr(EraseLine(TerminalColumns() - 1));
  if (quitAtOnce.load()) Quit();
  WriteErr(Say(language.load(), Msg::StoppingRun) + "\n");
  RequestStop();
  return TRUE;
}

}  // namespace

void WatchInterrupts() {
  SetConsoleCtrlHandler(OnControl, TRUE);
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
  DWORD mode = 0;
};

EchoOff::EchoOff(bool terminal) : saved_(std::make_unique<Saved>()) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  if (!terminal || !GetConsoleMode(in, &saved_->mode)) return;
  savedConsoleMode = saved_->mode;
  consoleSaved = true;
  active_ = SetConsoleMode(in, saved_->mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
  if (!active_) consoleSaved = false;
}

EchoOff::~EchoOff() {
  if (!active_) return;
  consoleSaved = false;
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), saved_->mode);
}
