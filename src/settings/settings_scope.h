#pragma once

#include <cstdint>

#include "hide/hide_pacing.h"
#include "platform/site_config.h"

class RunClock;
class RunObserver;
class WindowServices;

// The process-wide settings that a front end or a test installs for its
// runs: window services, run observer, run clock, hide pacing, the site's
// configuration, and the selection count and stop they leave behind. One scope
// saves them all and puts them back when it ends, with no stop asked, so that
// one run's settings never leak into the next (the terminal program's tests
// run several in one process).
class SettingsScope {
 public:
  SettingsScope();
  ~SettingsScope();
  SettingsScope(const SettingsScope&) = delete;
  SettingsScope& operator=(const SettingsScope&) = delete;

 private:
  WindowServices* window_;
  RunObserver* observer_;
  RunClock* clock_;
  HidePacing pacing_;
  SiteConfig site_;
  std::int32_t selectionCount_;
};
