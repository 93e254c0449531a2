#pragma once

// What reading an input file asks of the system: one implementation per
// system stands behind this header (cli_input_posix.cpp, cli_input_win.cpp).

#include <cstddef>
#include <string>

#include "cli/cli_messages.h"

// A file larger than this is no list of answers or keywords (an export of
// 100,000 answers is some 10 MB).
inline constexpr std::size_t kMaxInputBytes = 64u * 1024 * 1024;

// ReadInputFile for a named file (not "-"): the whole file, or false with the
// reason in `error` (the file's name and the system's words, or TooLarge).
bool ReadNamedInputFile(const std::string& path, Language language, std::string& text, std::string& error);
