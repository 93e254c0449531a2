#include "run/run_observer.h"

#include <atomic>

namespace {
std::atomic<RunObserver*> installedObserver{nullptr};
}  // namespace

void InstallRunObserver(RunObserver* observer) {
  installedObserver.store(observer);
}

RunObserver& Observer() {
  static RunObserver* silent = new RunObserver;
  RunObserver* observer = installedObserver.load();
  return observer ? *observer : *silent;
}
