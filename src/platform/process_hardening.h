#pragma once

#include <optional>
#include <string>

// What the programs do at start so that the session stays in their own
// memory: no core dump, nothing of it readable by other processes of the
// same user, no TLS key log. One implementation per system stands behind
// this header.

// Call first in main, before any library starts or reads the environment:
// - the process is not dumpable (no core file, and its memory and
//   environment are closed to other processes of the same user) and its core
//   size limit is 0, for it and every child;
// - SSLKEYLOGFILE leaves the environment, so that neither the transport nor
//   the embedded browser's processes write the connections' secrets to a file.
void HardenProcess();

// The value of a variable that holds a secret (the pasted session); then its
// bytes are overwritten where the environment keeps them and the variable is
// removed, so that neither the process's own environment record nor a child
// sees it. Nothing when it is not set.
std::optional<std::string> TakeSecretVariable(const char* name);
