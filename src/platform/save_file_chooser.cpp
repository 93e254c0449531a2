/*
 * Keeps one process-wide save-file chooser behind a mutex, so any thread can swap it or take a
 * copy.
 */
#include "platform/save_file_chooser.h"

#include <mutex>
#include <utility>

namespace {

std::mutex chooserMutex;
SaveFileChooser installedChooser;

}  // namespace

SaveFileChooser SetSaveFileChooser(SaveFileChooser chooser) {
  std::lock_guard lock(chooserMutex);
  // std::exchange hands back the previous chooser in the same locked step.
  return std::exchange(installedChooser, std::move(chooser));
}

SaveFileChooser CurrentSaveFileChooser() {
  std::lock_guard lock(chooserMutex);
  // Returned by value, so the caller runs its copy without holding the lock.
  return installedChooser;
}
