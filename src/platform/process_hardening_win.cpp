#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/process_hardening.h"

void HardenProcess() {
  // No crash dialog offering to send this process's memory, which holds the
  // session, to Windows Error Reporting; children inherit the error mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  // Both copies of the environment: the C library's and the process's own.
  _putenv("SSLKEYLOGFILE=");
  SetEnvironmentVariableW(L"SSLKEYLOGFILE", nullptr);
}

std::optional<std::string> TakeSecretVariable(const char* name) {
  char* value = std::getenv(name);
  if (!value) return std::nullopt;
  std::string taken(value);
  volatile char* bytes = value;
  for (std::size_t i = 0; bytes[i] != '\0'; ++i) bytes[i] = 'x';
  _putenv_s(name, "");
  const std::wstring wide(name, name + std::strlen(name));
  SetEnvironmentVariableW(wide.c_str(), nullptr);
  return taken;
}
