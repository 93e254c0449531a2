#pragma once

#include "text/gbk_text.h"

// Opens the address with the system's own handler for it (xdg-open on Linux,
// the shell's association on Windows), without waiting for it.
void OpenWithSystem(const Text& url);
