#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/cli_context.h"

// What the program reads besides its command line: the session cookie and
// the files it is handed. Each error is a line for a person (UTF-8, in the
// context's language).

// The whole text of `path`, or of standard input for "-". False with `error`
// set (saying why, as the system does) when it cannot be read or is too
// large to be a list of answers or keywords.
bool ReadInputFile(const std::string& path, std::istream& in, Language language, std::string& text, std::string& error);

// The session cookie pairs: the first line of standard input (with `fromStdin`;
// not echoed at a terminal) or the cookie variable. Empty with `error` set
// when there is nothing usable.
std::vector<std::pair<std::string, std::string>> ReadSession(bool fromStdin, CliContext& context, std::string& error);

// The answer ids FILE lists (see ParseIdList). Empty with `error` set when the
// file cannot be read, is not understood or holds no id; `note` gets what a
// person should know of how it was read.
std::vector<std::string> ReadIdsFile(const std::string& path, CliContext& context, std::string& error,
                                     std::string& note);

// The keywords of a keyword file (one a line, UTF-8 or else GBK, blank lines left out) as
// the keyword box would hold them: joined by ASCII commas. Empty with `error`
// set when the file cannot be read, holds no keyword, or a line holds a comma
// (it would split into two keywords).
std::string ReadKeywordsFile(const std::string& path, CliContext& context, std::string& error);
