#include "run/run_observer.h"

#include <atomic>

namespace {
std::atomic<RunObserver*> installedObserver{nullptr};
}  // namespace

RunObserver* InstallRunObserver(RunObserver* observer) {
  return installedObserver.exchange(observer);
}

RunObserver* InstalledRunObserver() {
  return installedObserver.load();
}

RunObserver& Observer() {
  static RunObserver* silent = new RunObserver;
  RunObserver* observer = installedObserver.load();
  return observer ? *observer : *silent;
}
