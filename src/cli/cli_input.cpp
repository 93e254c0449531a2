/*
 * Reads what the front end takes in besides its arguments: the session cookie from a hidden
 * terminal line or the cookie variable, an ids file handed on to ParseIdList, and a keyword file
 * turned into the comma-joined form the keyword box holds. Both file readers go through
 * ReadInputFile, which reads the context's input stream for "-" and otherwise calls the per-system
 * ReadNamedInputFile; both ways stop past kMaxInputBytes. A failure comes back as an empty result
 * plus a line in the context's language in `error`.
 */
#include "cli/cli_input.h"

#include <istream>

#include "cli/cli_input_system.h"
#include "cli/interrupt_watch.h"
#include "cli/row_picking.h"
#include "cli/session_cookie.h"

namespace {

// Cut from the front of a keyword file before the UTF-8 test, so a file saved with the mark still
// counts as UTF-8 and its first keyword does not start with those three bytes.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Drops spaces, tabs, CRs and LFs from both ends; it is used only to tell a blank line, never to
// change the keyword that is kept.
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads in 64 KiB chunks until the stream ends. The loop test also takes a read that failed but
// still delivered bytes, which is how the last partial chunk arrives at end of file. The size is
// checked after each append, so the text may pass kMaxInputBytes by up to one chunk before
// TooLarge is reported under `name`.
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

}  // namespace

bool ReadInputFile(const std::string& path, std::istream& in, Language language, std::string& text,
                   std::string& error) {
  // "-" reads the context's stream, so tests can pass standard input as a string; the error then
  // names it with the translated words for standard input rather than "-".
  if (path == "-") return ReadStream(in, Say(language, Msg::StandardInput), language, text, error);
  return ReadNamedInputFile(path, language, text, error);
}

std::vector<std::pair<std::string, std::string>> ReadSession(bool fromStdin, CliContext& context, std::string& error) {
  std::string cookieText;
  if (fromStdin) {
    // Typed or pasted at a terminal, the cookie is not shown.
    // No run has started: Ctrl+C at the prompt just quits.
    QuitOnInterrupt(true);
    // Lives to the end of this block, so it covers the prompt, the read and the closing line end.
    const EchoOff hidden(context.inIsTerminal);
    if (context.inIsTerminal) context.err << Say(context.language, Msg::CookiePrompt) << std::flush;
    // Only the first line is taken, and getline drops its line end.
    std::getline(context.in, cookieText);
    QuitOnInterrupt(false);
    // Ends the prompt's line so the next message starts on a line of its own.
    if (context.inIsTerminal) context.err << '\n';
  } else if (context.cookieVariable) {
    cookieText = *context.cookieVariable;
  }
  auto cookies = ParseCookieText(cookieText);
  // Empty text (no line read, no variable, or a variable set to "") means no session was given, so
  // NoSession; non-empty text that yields no pair gets CookieNoPairs. The empty vector is returned
  // either way.
  if (cookies.empty()) error = Say(context.language, cookieText.empty() ? Msg::NoSession : Msg::CookieNoPairs);
  return cookies;
}

std::vector<std::string> ReadIdsFile(const std::string& path, CliContext& context, std::string& error,
                                     std::string& note) {
  std::string text;
  if (!ReadInputFile(path, context.in, context.language, text, error)) return {};
  IdList parsed = ParseIdList(text, context.language);
  // ParseIdList's messages do not name the file, so the path is put in front here, as it is for
  // the note below.
  if (!parsed.error.empty()) {
    error = path + ": " + parsed.error;
    return {};
  }
  if (parsed.ids.empty()) {
    error = Say(context.language, Msg::NoIdInFile, {path});
    return {};
  }
  // `note` is written only when ParseIdList has something to say; otherwise the caller's value
  // stays as it was.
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
  // `converted` is declared outside this block because `rest` views into it for the rest of the
  // function.
  if (!IsValidUtf8(rest)) {
    converted = Utf8FromGbk(rest);
    rest = converted;
  }
  std::string keywords;
  int lineNumber = 0;
  // Splits on LF only. A last line with no line end is still read, and a final LF ends the loop
  // without adding an empty line.
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Blank lines are counted too, so the line number in KeywordHasComma is the file's own 1-based
    // line.
    ++lineNumber;
    // Blanks inside a keyword count, as in the box; only a line end's CR does not.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Only lines of blanks are skipped; the line kept below is untrimmed, so leading and trailing
    // blanks stay in the keyword.
    if (Trimmed(line).empty()) continue;
    if (line.find(',') != std::string_view::npos) {
      error = Say(context.language, Msg::KeywordHasComma, {path, std::to_string(lineNumber), line});
      return {};
    }
    // For example, the lines "a\r", "\r" and " b" give "a, b": the CR is cut, the second line is
    // blank and skipped, and the third keeps its leading blank.
    if (!keywords.empty()) keywords += ',';
    keywords += line;
  }
  // A file of blank lines only, or an empty one, ends here with an empty string.
  if (keywords.empty()) error = Say(context.language, Msg::KeywordsFileEmpty, {path});
  return keywords;
}
