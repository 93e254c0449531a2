#pragma once

#include <memory>

#include "cli/cli_messages.h"

// Ctrl+C in the terminal front end. WatchInterrupts blocks SIGINT in the
// calling thread and starts a thread that takes it with sigwait, so nothing
// runs in a signal handler; call it first in main, before any other thread
// starts, so that every thread inherits the blocked signal. The first SIGINT
// stops the run as the window's Stop does (RequestStop); the second ends the
// process at once with exit code 130.
void WatchInterrupts();

// True once a SIGINT has come. A stop asked between two runs is cleared when
// the next run begins, so the front end looks here before it starts one.
bool Interrupted();

// While the program only waits for the person (at a question), the first
// SIGINT ends it at once: there is no run to stop.
void QuitOnInterrupt(bool atOnce);

constexpr int kExitStopped = 130;

// The language of the line said when a run is being stopped.
void SetInterruptLanguage(Language language);

// Turns the terminal's echo off on standard input for as long as it lives.
// Should the process quit on Ctrl+C meanwhile, the watch puts the terminal
// back first: a shell left without echo looks dead.
class EchoOff {
 public:
  explicit EchoOff(bool terminal);
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
  bool active_ = false;
};
