// The program against the stand-in site, started in this process with the
// demo account ("demo" / "demo").
//
// QUILLMERE_DEMO_FAULT makes the site misbehave, to see how the window copes:
// faults separated by ";", each "KIND PATH [pn=OFFSET] [times=N] [ms=N]
// [status=N] [bytes=N]", e.g.
//   QUILLMERE_DEMO_FAULT="stall /submit/user"            every hide request hangs
//   QUILLMERE_DEMO_FAULT="drop /uhome/answer pn=25 times=1"  the second page's first request is dropped
//   QUILLMERE_DEMO_FAULT="redirect /submit/user status=302"  every hide is sent on to the login page,
//                                                            as the real site does once a login expired
// KIND and the fields are those of site/fault_list.h. PATH: /uhome/answer
// (answer pages), /submit/user (hide).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/site_config.h"
#include "site/fault_list.h"
#include "site/stand_in_site.h"

namespace {

// Sets the faults QUILLMERE_DEMO_FAULT asks for; false when it cannot be read.
bool SetDemoFaults(site::StandInSite& standIn) {
  const char* value = std::getenv("QUILLMERE_DEMO_FAULT");
  if (!value || !*value) return true;
  std::vector<site::FaultEntry> entries;
  std::string error;
  if (!site::ParseFaultList(value, entries, error)) {
    std::fprintf(stderr, "quillmere-demo: QUILLMERE_DEMO_FAULT: %s\n", error.c_str());
    return false;
  }
  for (const site::FaultEntry& entry : entries) {
    standIn.SetFault(entry.path, entry.fault);
    std::printf("stand-in site fault: %s\n", entry.text.c_str());
  }
  return true;
}

}  // namespace

int main() {
  static site::StandInSite standIn;  // serves until the process ends
  if (!standIn.Start(0)) {
    std::fprintf(stderr, "quillmere-demo: the stand-in site could not start\n");
    return 1;
  }
  standIn.AddAccount(site::StandInSite::DemoAccount());
  if (!SetDemoFaults(standIn)) return 2;
  SetSite(LocalSiteConfig(standIn.Port()));
  std::printf("stand-in site on http://127.0.0.1:%d/ - log in as demo / demo\n", standIn.Port());
  std::fflush(stdout);
  StartQuillmere("quillmere-demo");
}
