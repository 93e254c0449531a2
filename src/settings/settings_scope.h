#pragma once

// The settings layer: one place that saves and restores every process-wide
// setting, for the front ends and the tests.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "hide/hide_pacing.h"
#include "net/cookie_store.h"
#include "net/routing.h"
#include "platform/save_file_chooser.h"
#include "platform/site_config.h"
#include "run/run_control.h"
#include "text/gbk_text.h"

class RunClock;
class RunObserver;
class WindowServices;
namespace inet {
class Inet;
class StopLink;
}  // namespace inet

// What a front end or a test changes for its runs, process-wide:
// - the installed instances: window services, run observer, run clock, the
//   transport (Inet) and its stop link;
// - the settings: the site, hide pacing, routing, the simple GET's stall time,
//   WebAccess's default time-out, the browser opener, the save file chooser;
// - and what runs leave behind: the selection count, the run and stop flags,
//   the cookie store.
// The scope saves them all through their getters and puts them back when it
// ends, with no stop asked, so that one run's settings never leak into the
// next (the terminal program's tests run several in one process). It begins
// and ends where no run goes.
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
  inet::Inet* inet_;
  inet::StopLink* stopLink_;
  SiteConfig site_;
  HidePacing pacing_;
  inet::Routing routing_;
  long stallSeconds_;
  std::chrono::milliseconds webAccessTimeout_;
  std::function<void(const Text&)> browserOpener_;
  SaveFileChooser saveFileChooser_;
  std::int32_t selectionCount_;
  std::optional<RunKind> run_;
  std::vector<Cookie> cookies_;
};
