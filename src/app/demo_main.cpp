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
// KIND: latency (needs ms), stall, reset, wrongcounts, error (status, default
// 500), redirect (status, default 302), hugeheaders, drop, samepage, extracode. PATH: /uhome/answer
// (answer pages), /submit/user (hide).
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "app/startup.h"
#include "platform/site_config.h"
#include "site/stand_in_site.h"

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
      {"drop", site::FaultKind::Drop},          {"redirect", site::FaultKind::Redirect},
      {"samepage", site::FaultKind::SamePage},  {"extracode", site::FaultKind::ExtraCode},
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
  if (fault.kind == site::FaultKind::Redirect) fault.status = 302;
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
