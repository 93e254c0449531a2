#pragma once

#include "cli/cli_context.h"

// quillmere-cli [--cookie-stdin] [--site-host HOST:PORT] list|hide ...: runs
// the fetch, the keyword rules and the hide of the desktop program over an
// in-memory window, and returns the exit code (130 when stopped).
int RunCli(int argc, const char* const* argv, CliContext& context);
