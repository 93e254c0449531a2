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
//
// QUILLMERE_DEMO_ANSWERS=N gives the demo account N generated answers in
// place of its 60, to try the window at the size of a large account.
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

// The demo account, or one of QUILLMERE_DEMO_ANSWERS answers; false when
// that variable is not a whole number from 0 to 1,000,000.
bool DemoAccount(site::Account& account) {
  const char* value = std::getenv("QUILLMERE_DEMO_ANSWERS");
  if (!value || !*value) {
    account = site::StandInSite::DemoAccount();
    return true;
  }
  const std::string text = value;
  const bool digits = text.size() <= 7 && text.find_first_not_of("0123456789") == std::string::npos;
  const long n = digits ? std::strtol(text.c_str(), nullptr, 10) : -1;
  if (n < 0 || n > 1'000'000) {
    std::fprintf(
        stderr, "quillmere-demo: QUILLMERE_DEMO_ANSWERS: \"%s\" is not a number of answers from 0 to 1000000\n", value);
    return false;
  }
  account = site::StandInSite::GenerateAccount("demo", "demo", static_cast<int>(n));
  return true;
}

}  // namespace

int main() {
  static site::StandInSite standIn;  // serves until the process ends
  if (!standIn.Start(0)) {
    std::fprintf(stderr, "quillmere-demo: the stand-in site could not start\n");
    return 1;
  }
  site::Account account;
  if (!DemoAccount(account)) return 2;
  standIn.AddAccount(account);
  if (!SetDemoFaults(standIn)) return 2;
  SetSite(LocalSiteConfig(standIn.Port()));
  std::printf("stand-in site on http://127.0.0.1:%d/ - log in as demo / demo\n", standIn.Port());
  std::fflush(stdout);
  StartQuillmere("quillmere-demo");
}
