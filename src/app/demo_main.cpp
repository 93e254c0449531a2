// The program against the stand-in site, started in this process with the
// demo account ("demo" / "demo").
//
// quillmere-demo [--redirect-hide STATUS]: with the option, the site answers
// every hide with STATUS (301, 302, 303, 307 or 308) to its login page, as
// the real site does once a login has expired.
//
// QUILLMERE_DEMO_FAULT makes the site misbehave, to see how the window copes:
// faults separated by ";", each "KIND PATH [pn=OFFSET] [times=N] [ms=N]
// [status=N] [bytes=N]", e.g.
//   QUILLMERE_DEMO_FAULT="stall /submit/user"            every hide request hangs
//   QUILLMERE_DEMO_FAULT="drop /uhome/answer pn=25 times=1"  the second page's first request is dropped
// KIND: latency (needs ms), stall, reset, wrongcounts, error (status, default
// 500), hugeheaders, drop. PATH: /uhome/answer (answer pages), /submit/user (hide).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "platform/site_config.h"
#include "site/stand_in_site.h"
#include "text/fixed_texts.h"

namespace {

// A decimal number of at most 9 digits, "-1" included (times=-1: every request).
bool ParseNumber(const std::string& text, int& out) {
  const size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
  if (text.size() == digits || text.size() - digits > 9) return false;
  if (text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  out = std::atoi(text.c_str());
  return true;
}

// One fault entry; false with `error` set when it does not parse.
bool ParseFault(const std::string& entry, std::string& path, site::Fault& fault, std::string& error) {
  static const std::map<std::string, site::FaultKind> kinds = {
      {"latency", site::FaultKind::Latency},    {"stall", site::FaultKind::Stall},
      {"reset", site::FaultKind::ResetMidBody}, {"wrongcounts", site::FaultKind::WrongCounts},
      {"error", site::FaultKind::ErrorStatus},  {"hugeheaders", site::FaultKind::HugeHeaders},
      {"drop", site::FaultKind::Drop},
  };
  std::istringstream words(entry);
  std::string kind;
  if (!(words >> kind)) return false;
  auto found = kinds.find(kind);
  if (found == kinds.end()) {
    error = "unknown fault \"" + kind + "\"";
    return false;
  }
  fault.kind = found->second;
  if (!(words >> path) || path[0] != '/') {
    error = "\"" + kind + "\" needs a path such as /uhome/answer or /submit/user";
    return false;
  }
  std::map<std::string, int*> fields = {{"pn", &fault.pageOffset},
                                        {"times", &fault.times},
                                        {"ms", &fault.milliseconds},
                                        {"status", &fault.status},
                                        {"bytes", &fault.bodyBytes}};
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    auto field = equals == std::string::npos ? fields.end() : fields.find(word.substr(0, equals));
    if (field == fields.end() || !ParseNumber(word.substr(equals + 1), *field->second)) {
      error = "cannot read \"" + word + "\" (pn=, times=, ms=, status=, bytes= take a number)";
      return false;
    }
  }
  return true;
}

// Sets the faults QUILLMERE_DEMO_FAULT asks for; false when it cannot be read.
bool SetDemoFaults(site::StandInSite& standIn) {
  const char* value = std::getenv("QUILLMERE_DEMO_FAULT");
  if (!value || !*value) return true;
  std::istringstream entries(value);
  for (std::string entry; std::getline(entries, entry, ';');) {
    if (entry.find_first_not_of(" \t") == std::string::npos) continue;
    std::string path;
    site::Fault fault;
    std::string error;
    if (!ParseFault(entry, path, fault, error)) {
      std::fprintf(stderr, "quillmere-demo: QUILLMERE_DEMO_FAULT: %s\n", error.c_str());
      return false;
    }
    standIn.SetFault(path, fault);
    std::printf("stand-in site fault: %s\n", entry.c_str());
  }
  return true;
}

}  // namespace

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
  if (!SetDemoFaults(standIn)) return 2;
  SetSite(LocalSiteConfig(standIn.Port()));
  std::printf("stand-in site on http://127.0.0.1:%d/ - log in as demo / demo\n", standIn.Port());
  std::fflush(stdout);
  StartQuillmere("quillmere-demo");
}
