#pragma once

#include <functional>

#include "text/gbk_text.h"

// Runs routine(parameter) on a new detached thread; false when none could start.
bool StartThread(std::function<void(int)> routine, int parameter);

// Keeps a copy of the environment as the user started the program with, for
// the browser opener. Call it first, before the program sets its own
// variables (the browser engine's switches); only the first call counts.
void KeepUserEnvironment();

// Opens the address in the user's default browser (xdg-open, no shell). The
// opener gets descriptors 0-2 only (standard input from /dev/null), the
// environment KeepUserEnvironment kept (the current one when none was kept),
// default signal handling and an empty signal mask. The outcome is not
// examined. Tests may install their own opener.
void OpenUrlInBrowser(const Text& url);
void SetBrowserOpener(std::function<void(const Text&)> opener);
// The opener a test installed (empty: the user's browser).
std::function<void(const Text&)> CurrentBrowserOpener();
