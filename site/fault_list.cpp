/*
 * Turns the semicolon-separated fault text into path and Fault pairs. ParseFaultList cuts the text
 * at each ';', skips blank pieces and hands each one to ParseFault. ParseFault reads the kind
 * word, then the path, then any name=number settings into the Fault's fields, with ParseNumber
 * checking each number. The first entry that fails stops the whole list and empties it, so a
 * caller gets either every entry or none.
 */
#include "site/fault_list.h"

#include <cstdlib>
#include <map>
#include <sstream>

namespace site {
namespace {

// A decimal number of at most 9 digits, "-1" included (times=-1: every request).
bool ParseNumber(const std::string& text, int& out) {
  // digits counts the characters before the digits: 1 when the text starts with '-', else 0. A
  // lone '-' or an empty text is refused, and at most 9 digits keep atoi within int; any negative
  // number passes, not only -1.
  const size_t digits = text.rfind('-', 0) == 0 ? 1 : 0;
  if (text.size() == digits || text.size() - digits > 9) return false;
  if (text.find_first_not_of("0123456789", digits) != std::string::npos) return false;
  out = std::atoi(text.c_str());
  return true;
}

bool ParseFault(const std::string& entry, std::string& path, Fault& fault, std::string& error) {
  static const std::map<std::string, FaultKind> kinds = {
      {"latency", FaultKind::Latency},
      {"stall", FaultKind::Stall},
      {"reset", FaultKind::ResetMidBody},
      {"wrongcounts", FaultKind::WrongCounts},
      {"error", FaultKind::ErrorStatus},
      {"hugeheaders", FaultKind::HugeHeaders},
      {"drop", FaultKind::Drop},
      {"redirect", FaultKind::Redirect},
      {"close", FaultKind::CloseAfterReply},
      {"samepage", FaultKind::SamePage},
      {"extracode", FaultKind::ExtraCode},
      {"drip", FaultKind::Drip},
      {"hangup", FaultKind::Hangup},
      {"refuse", FaultKind::Refuse},
  };
  std::istringstream words(entry);
  std::string kind;
  words >> kind;
  auto found = kinds.find(kind);
  if (found == kinds.end()) {
    error = "unknown fault \"" + kind + "\"";
    return false;
  }
  fault.kind = found->second;
  // Redirect's 302 is set before the settings are read, so a later status= replaces it; path is
  // non-empty whenever the extraction succeeds, so path[0] is a real character.
  if (fault.kind == FaultKind::Redirect) fault.status = 302;
  if (!(words >> path) || path[0] != '/') {
    error = "\"" + kind + "\" needs a path such as /uhome/answer or /submit/user";
    return false;
  }
  int taken = 1;
  std::map<std::string, int*> fields = {
      {"pn", &fault.pageOffset}, {"times", &fault.times},     {"ms", &fault.milliseconds},
      {"status", &fault.status}, {"bytes", &fault.bodyBytes}, {"after", &fault.after},
      {"taken", &taken}};
  for (std::string word; words >> word;) {
    const size_t equals = word.find('=');
    // A word without '=' or with an unknown name finds no field; a setting written twice keeps its
    // last value.
    auto field = equals == std::string::npos ? fields.end() : fields.find(word.substr(0, equals));
    if (field == fields.end() || !ParseNumber(word.substr(equals + 1), *field->second)) {
      error = "cannot read \"" + word + "\" (pn=, times=, ms=, status=, bytes=, after=, taken= take a number)";
      return false;
    }
  }
  // Any nonzero taken counts as true, e.g. taken=2.
  fault.taken = taken != 0;
  return true;
}

}  // namespace

bool ParseFaultList(std::string_view list, std::vector<FaultEntry>& entries, std::string& error) {
  entries.clear();
  std::istringstream stream{std::string(list)};
  for (std::string text; std::getline(stream, text, ';');) {
    if (text.find_first_not_of(" \t") == std::string::npos) continue;
    FaultEntry entry;
    if (!ParseFault(text, entry.path, entry.fault, error)) {
      entries.clear();
      return false;
    }
    // Blanks around the entry go, those inside stay: "  drop /a  " is echoed as "drop /a".
    const size_t start = text.find_first_not_of(" \t");
    entry.text = text.substr(start, text.find_last_not_of(" \t") - start + 1);
    entries.push_back(std::move(entry));
  }
  return true;
}

}  // namespace site
