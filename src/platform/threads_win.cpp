// shellapi.h needs windows.h first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <string>
#include <thread>

#include "platform/system_opener.h"
#include "platform/threads.h"

// Windows hands a started program the environment as it is now; the program
// sets no variables of its own there, so there is nothing to keep.
void KeepUserEnvironment() {}

void OpenWithSystem(const Text& url) {
  const std::u16string units = Utf16FromGbk(url);
  std::wstring address(units.begin(), units.end());
  // The shell may take its time (it can start the browser): not on the caller's thread.
  std::thread([address = std::move(address)] {
    // The shell's handlers may use COM, which wants it set up on their thread.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    CoUninitialize();
  }).detach();
}
