#include "settings/settings_scope.h"

#include "http/web_access.h"
#include "net/inet.h"
#include "net/simple_get.h"
#include "platform/threads.h"
#include "platform/window_services.h"
#include "run/run_clock.h"
#include "run/run_observer.h"
#include "selection/selection.h"

namespace {

bool SameRouting(const inet::Routing& a, const inet::Routing& b) {
  return a.resolve == b.resolve && a.connectTo == b.connectTo && a.trustedCertificatePem == b.trustedCertificatePem;
}

}  // namespace

SettingsScope::SettingsScope()
    : window_(InstalledWindowServices()),
      observer_(InstalledRunObserver()),
      clock_(InstalledRunClock()),
      inet_(inet::InstalledInet()),
      stopLink_(inet::InstalledStopLink()),
      site_(Site()),
      pacing_(CurrentHidePacing()),
      routing_(inet::CurrentRouting()),
      stallSeconds_(SimpleGetStallSeconds()),
      webAccessTimeout_(WebAccessDefaultTimeout()),
      browserOpener_(CurrentBrowserOpener()),
      saveFileChooser_(CurrentSaveFileChooser()),
      selectionCount_(SelectionCount.load()),
      run_(CurrentRun()),
      cookies_(StoredCookies()) {
  ClearStop();
}

SettingsScope::~SettingsScope() {
  InstallWindowServices(window_);
  InstallRunObserver(observer_);
  InstallRunClock(clock_);
  inet::InstallInet(inet_);
  inet::InstallStopLink(stopLink_);
  SetSite(site_);
  SetHidePacing(pacing_);
  // Every routing set is kept for the rest of the process (a transfer may
  // still read it): set it only when it changed.
  if (!SameRouting(inet::CurrentRouting(), routing_)) inet::SetRouting(routing_);
  SetSimpleGetStallSeconds(stallSeconds_);
  SetWebAccessDefaultTimeout(webAccessTimeout_);
  SetBrowserOpener(browserOpener_);
  SetSaveFileChooser(saveFileChooser_);
  SelectionCount.store(selectionCount_);
  // A run held inside the scope and never ended is let go; a run that was
  // going when the scope began is left alone.
  if (!run_ && RunActive()) EndRun();
  ClearCookies();
  for (const Cookie& cookie : cookies_) StoreCookie(cookie);
  ClearStop();
}
