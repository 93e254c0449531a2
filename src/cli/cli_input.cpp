#include "cli/cli_input.h"

#include <termios.h>
#include <unistd.h>

#include <fstream>

#include "cli/row_picking.h"
#include "cli/session_cookie.h"

namespace {

constexpr const char* kCookieVariable = "QUILLMERE_COOKIE";

// An id list larger than this is no list of answers (an export of 100,000
// answers is some 10 MB).
constexpr size_t kMaxIdListBytes = 64u * 1024 * 1024;

bool ReadLimited(std::istream& in, const std::string& path, std::string& text, std::string& error) {
  text.clear();
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxIdListBytes) {
      error = path + ": larger than 64 MB, not a list of answer ids";
      return false;
    }
  }
  return true;
}

// Turns the terminal's echo off on standard input for as long as it lives.
class EchoOff {
 public:
  explicit EchoOff(bool terminal) {
    if (!terminal || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

bool ReadInputFile(const std::string& path, std::istream& in, std::string& text, std::string& error) {
  if (path == "-") return ReadLimited(in, "standard input", text, error);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  return ReadLimited(file, path, text, error);
}

std::vector<std::pair<std::string, std::string>> ReadSession(bool fromStdin, CliContext& context, std::string& error) {
  std::string cookieText;
  if (fromStdin) {
    // Typed or pasted at a terminal, the cookie is not shown.
    const EchoOff hidden(context.inIsTerminal);
    if (context.inIsTerminal) context.err << "session cookie (not shown): " << std::flush;
    std::getline(context.in, cookieText);
    if (context.inIsTerminal) context.err << '\n';
  } else if (context.cookieVariable) {
    cookieText = *context.cookieVariable;
  }
  auto cookies = ParseCookieText(cookieText);
  if (cookies.empty()) {
    error = cookieText.empty() ? std::string("no session: set ") + kCookieVariable +
                                     " to the cookie of a logged-in browser session, or pass it with "
                                     "--cookie-stdin (see --help)"
                               : std::string("the session cookie holds no name=value pair (see --help)");
  }
  return cookies;
}

std::vector<std::string> ReadIdsFile(const std::string& path, std::istream& in, std::string& error, std::string& note) {
  std::string text;
  if (!ReadInputFile(path, in, text, error)) return {};
  IdList parsed = ParseIdList(text);
  if (!parsed.error.empty()) {
    error = path + ": " + parsed.error;
    return {};
  }
  if (parsed.ids.empty()) {
    error = path + ": no answer id in it";
    return {};
  }
  if (!parsed.note.empty()) note = path + ": " + parsed.note;
  return std::move(parsed.ids);
}
