// The program against the stand-in site, started in this process with the
// demo account ("demo" / "demo").
//
// quillmere-demo [--redirect-hide STATUS]: with the option, the site answers
// every hide with STATUS (301, 302, 303, 307 or 308) to its login page, as
// the real site does once a login has expired.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup.h"
#include "platform/site_config.h"
#include "site/stand_in_site.h"
#include "text/fixed_texts.h"

int main(int argc, char** argv) {
  int redirectStatus = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--redirect-hide" && i + 1 < argc) {
      redirectStatus = std::atoi(argv[++i]);
      if (redirectStatus < 300 || redirectStatus > 399) redirectStatus = -1;
    } else {
      redirectStatus = -1;
    }
    if (redirectStatus < 0) {
      std::fprintf(stderr, "usage: %s [--redirect-hide 301|302|303|307|308]\n", argv[0]);
      return 2;
    }
  }
  static site::StandInSite standIn;  // serves until the process ends
  if (!standIn.Start(0)) {
    std::fprintf(stderr, "quillmere-demo: the stand-in site could not start\n");
    return 1;
  }
  standIn.AddAccount(site::StandInSite::DemoAccount());
  if (redirectStatus > 0) {
    standIn.SetFault(fixed::HidePath(), {.kind = site::FaultKind::Redirect, .status = redirectStatus});
    std::printf("every hide is answered by %d to /passport\n", redirectStatus);
  }
  SetSite(LocalSiteConfig(standIn.Port()));
  std::printf("stand-in site on http://127.0.0.1:%d/ - log in as demo / demo\n", standIn.Port());
  std::fflush(stdout);
  StartQuillmere("quillmere-demo");
}
