#include "cli/cli_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "cli/interrupt_watch.h"
#include "cli/row_picking.h"
#include "cli/session_cookie.h"

namespace {

// A file larger than this is no list of answers or keywords (an export of
// 100,000 answers is some 10 MB).
constexpr size_t kMaxInputBytes = 64u * 1024 * 1024;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool ReadStream(std::istream& in, const std::string& name, Language language, std::string& text, std::string& error) {
  text.clear();
  char buffer[65536];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxInputBytes) {
      error = Say(language, Msg::TooLarge, {name});
      return false;
    }
  }
  return true;
}

// Closes the descriptor when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

bool ReadInputFile(const std::string& path, std::istream& in, Language language, std::string& text,
                   std::string& error) {
  if (path == "-") return ReadStream(in, Say(language, Msg::StandardInput), language, text, error);
  const auto fail = [&](int errorNumber) {
    error = Say(language, Msg::CannotRead, {path, SystemErrorText(language, errorNumber)});
    return false;
  };
  const FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return fail(errno);
  struct stat status {};
  if (fstat(file.get(), &status) != 0) return fail(errno);
  if (S_ISDIR(status.st_mode)) return fail(EISDIR);
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(file.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) return true;
    text.append(buffer, static_cast<size_t>(n));
    if (text.size() > kMaxInputBytes) {
      error = Say(language, Msg::TooLarge, {path});
      return false;
    }
  }
}

std::vector<std::pair<std::string, std::string>> ReadSession(bool fromStdin, CliContext& context, std::string& error) {
  std::string cookieText;
  if (fromStdin) {
    // Typed or pasted at a terminal, the cookie is not shown.
    // No run has started: Ctrl+C at the prompt just quits.
    QuitOnInterrupt(true);
    const EchoOff hidden(context.inIsTerminal);
    if (context.inIsTerminal) context.err << Say(context.language, Msg::CookiePrompt) << std::flush;
    std::getline(context.in, cookieText);
    QuitOnInterrupt(false);
    if (context.inIsTerminal) context.err << '\n';
  } else if (context.cookieVariable) {
    cookieText = *context.cookieVariable;
  }
  auto cookies = ParseCookieText(cookieText);
  if (cookies.empty()) error = Say(context.language, cookieText.empty() ? Msg::NoSession : Msg::CookieNoPairs);
  return cookies;
}

std::vector<std::string> ReadIdsFile(const std::string& path, CliContext& context, std::string& error,
                                     std::string& note) {
  std::string text;
  if (!ReadInputFile(path, context.in, context.language, text, error)) return {};
  IdList parsed = ParseIdList(text, context.language);
  if (!parsed.error.empty()) {
    error = path + ": " + parsed.error;
    return {};
  }
  if (parsed.ids.empty()) {
    error = Say(context.language, Msg::NoIdInFile, {path});
    return {};
  }
  if (!parsed.note.empty()) note = path + ": " + parsed.note;
  return std::move(parsed.ids);
}

std::string ReadKeywordsFile(const std::string& path, CliContext& context, std::string& error) {
  std::string text;
  if (!ReadInputFile(path, context.in, context.language, text, error)) return {};
  std::string_view rest = text;
  if (rest.substr(0, kByteOrderMark.size()) == kByteOrderMark) rest.remove_prefix(kByteOrderMark.size());
  // Read as the ids file is: a file that is not UTF-8 was saved as GBK (an
  // older Notepad's default). No GBK byte is an ASCII comma or line end.
  std::string converted;
  if (!IsValidUtf8(rest)) {
    converted = Utf8FromGbk(rest);
    rest = converted;
  }
  std::string keywords;
  int lineNumber = 0;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++lineNumber;
    // Blanks inside a keyword count, as in the box; only a line end's CR does not.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (Trimmed(line).empty()) continue;
    if (line.find(',') != std::string_view::npos) {
      error = Say(context.language, Msg::KeywordHasComma, {path, std::to_string(lineNumber), line});
      return {};
    }
    if (!keywords.empty()) keywords += ',';
    keywords += line;
  }
  if (keywords.empty()) error = Say(context.language, Msg::KeywordsFileEmpty, {path});
  return keywords;
}
