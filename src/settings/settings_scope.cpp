#include "hide/settings_scope.h"

#include "platform/window_services.h"
#include "run/run_clock.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "selection/selection.h"

namespace {
// Reads an installed value by installing it again: a scope begins and ends
// where no run goes, so no other thread reads it in between.
template <typename T, typename Install>
T Current(Install install) {
  T value = install(nullptr);
  install(value);
  return value;
}
}  // namespace

SettingsScope::SettingsScope()
    : window_(Current<WindowServices*>(InstallWindowServices)),
      observer_(Current<RunObserver*>(InstallRunObserver)),
      clock_(Current<RunClock*>(InstallRunClock)),
      pacing_(CurrentHidePacing()),
      site_(Site()),
      selectionCount_(SelectionCount.load()) {
  ClearStop();
}

SettingsScope::~SettingsScope() {
  InstallWindowServices(window_);
  InstallRunObserver(observer_);
  InstallRunClock(clock_);
  SetHidePacing(pacing_);
  SetSite(site_);
  SelectionCount.store(selectionCount_);
  ClearStop();
}
