/*
 * Starts detached worker threads and sends browser opening either to an opener a test installed or
 * to the system handler. The opener is a process-wide std::function behind a mutex.
 */
#include "platform/threads.h"

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/system_opener.h"

namespace {

std::mutex openerMutex;
std::function<void(const Text&)> browserOpener;

}  // namespace

bool StartThread(std::function<void(int)> routine, int parameter) {
  try {
    std::thread([routine = std::move(routine), parameter] { routine(parameter); }).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

void SetBrowserOpener(std::function<void(const Text&)> opener) {
  std::lock_guard lock(openerMutex);
  browserOpener = std::move(opener);
}

std::function<void(const Text&)> CurrentBrowserOpener() {
  std::lock_guard lock(openerMutex);
  return browserOpener;
}

void OpenUrlInBrowser(const Text& url) {
  std::function<void(const Text&)> opener;
  {
    std::lock_guard lock(openerMutex);
    // The opener is copied under the lock and called outside it, so an opener that calls
    // SetBrowserOpener does not deadlock on the non-recursive mutex.
    opener = browserOpener;
  }
  if (opener) {
    opener(url);
  } else {
    OpenWithSystem(url);
  }
}
