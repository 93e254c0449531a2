#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

#include "platform/process_hardening.h"

void HardenProcess() {
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  // Both limits: a child cannot raise its own again.
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  unsetenv("SSLKEYLOGFILE");
}

std::optional<std::string> TakeSecretVariable(const char* name) {
  char* value = std::getenv(name);
  if (!value) return std::nullopt;
  std::string taken(value);
  // The bytes in place: the record of the environment the process started
  // with (/proc/PID/environ) reads them there.
  volatile char* bytes = value;
  for (std::size_t i = 0; bytes[i] != '\0'; ++i) bytes[i] = 'x';
  unsetenv(name);
  return taken;
}
