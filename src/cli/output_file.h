#pragma once

#include <string>

#include "cli/cli_messages.h"

// Why the file `path` could not be written in place of what is there now
// (the export writes a temporary file beside it and renames it over): its
// folder is missing, not a folder or not writable, or the path names a folder.
// Empty when nothing stands in the way. Checked before a run, so that a hide
// does not run first and then fail to keep its result.
std::string OutputFileProblem(const std::string& path, Language language);
