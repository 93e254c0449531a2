#include "cli/cli_program.h"

#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/answer_listing.h"
#include "cli/interrupt_watch.h"
#include "cli/row_picking.h"
#include "cli/session_cookie.h"
#include "cli/terminal_report.h"
#include "export/answer_export.h"
#include "harvest/fetch_all_answers.h"
#include "hide/hide_pacing.h"
#include "hide/hide_selected_answers.h"
#include "net/cookie_store.h"
#include "net/inet.h"
#include "platform/site_config.h"
#include "report/outcome_words.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "selection/selection.h"

namespace {

constexpr const char* kCookieVariable = "QUILLMERE_COOKIE";

constexpr const char* kHelpFooter = R"(
The session:
  quillmere-cli acts for the account that is logged in in your browser. Log in
  at zhidao.baidu.com, open the browser's developer tools (F12), tab Network,
  reload the page, click the first request and copy the value of its "Cookie"
  request header (it holds BDUSS=...). Then, so that it stays out of your shell
  history:
      read -rs QUILLMERE_COOKIE && export QUILLMERE_COOKIE
  and paste it, or pass it as the first line of standard input with
  --cookie-stdin. The cookie stays in this process's memory: it is never
  written anywhere.

Exit codes: 0 everything asked succeeded, 1 some rows failed (or the list was
cut short, or the output file could not be written), 2 usage error or no
session, 130 stopped with Ctrl+C (a second Ctrl+C quits at once).)";

struct Options {
  bool cookieStdin = false;
  std::string siteHost;
  std::string format = "table";
  std::string output;
  std::string keywords;
  bool all = false;
  std::string idsFile;
  bool dryRun = false;
  bool yes = false;
  double pace = 0;
  bool autoSlow = false;
};

// Restores what a run changes in the process, so that one RunCli leaves
// nothing behind for the next (tests run several in one process).
class RunScope {
 public:
  RunScope(MemoryWindowServices& window, TerminalReport& report) {
    InstallWindowServices(&window);
    InstallRunObserver(&report);
  }
  ~RunScope() {
    InstallRunObserver(nullptr);
    InstallWindowServices(nullptr);
    SetHidePacing({});
    SelectionCount = 0;
    ClearCookies();
  }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;
};

bool IsLoopbackHost(const std::string& hostAndPort, std::string& error) {
  const size_t colon = hostAndPort.rfind(':');
  const std::string host = hostAndPort.substr(0, colon);
  if (host != "127.0.0.1" && host != "localhost") {
    error = "--site-host takes a stand-in site on this machine (127.0.0.1:PORT or localhost:PORT), not " + host;
    return false;
  }
  if (colon != std::string::npos) {
    const std::string port = hostAndPort.substr(colon + 1);
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) == 0 || std::stoi(port) > 65535) {
      error = "--site-host: \"" + port + "\" is not a port";
      return false;
    }
  }
  return true;
}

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

bool ReadWhole(const std::string& path, std::istream& in, std::string& text, std::string& error) {
  if (path == "-") return ReadLimited(in, "standard input", text, error);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  return ReadLimited(file, path, text, error);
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

// Hands the listing to standard output or writes it whole to the file.
bool Deliver(const std::string& listing, const std::string& output, CliContext& context, TerminalReport& report) {
  if (output.empty()) {
    context.out << listing << std::flush;
    return true;
  }
  const std::string error = WriteFileWhole(output, listing);
  if (!error.empty()) {
    report.Note("cannot write " + output + ": " + error);
    return false;
  }
  return true;
}

void HintIfNotLoggedIn(const std::vector<std::pair<std::string, std::string>>& cookies, TerminalReport& report) {
  bool hasLogin = false;
  for (const auto& cookie : cookies) hasLogin = hasLogin || cookie.first == "BDUSS";
  report.Note(std::string("the site listed 0 answers. If this account has answers, the session may not be logged in") +
              (hasLogin ? "" : " (the cookie text has no BDUSS, the login cookie)") +
              ": copy the cookie again from a browser where you are logged in (see --help).");
}

class Program {
 public:
  Program(CliContext& context, const Options& options, const std::vector<std::pair<std::string, std::string>>& cookies)
      : context_(context),
        options_(options),
        cookies_(cookies),
        report_(window_, context.out, context.err, context.errIsTerminal),
        scope_(window_, report_) {
    window_.SetLogging(false);  // no one reads the call log here
  }

  // The list as the fetch leaves it; false when it was stopped.
  bool Fetch() {
    ClearCookies();
    StoreSessionCookies(cookies_);
    SelectionCount = 0;
    if (!TryBeginRun(RunKind::Fetch)) return false;
    if (Interrupted()) RequestStop();
    FetchAllAnswers();
    EndRun();
    return report_.Fetched().end != FetchEnd::Stopped && !Interrupted();
  }

  int List() {
    if (!Fetch()) {
      report_.Note("stopped: the list was not complete, nothing was written");
      return kExitStopped;
    }
    const auto fetched = report_.Fetched();
    const ListFormat format = options_.format == "csv"    ? ListFormat::Csv
                              : options_.format == "json" ? ListFormat::Json
                                                          : ListFormat::Table;
    const bool written = Deliver(AnswerListing(window_.Rows(), format), options_.output, context_, report_);
    if (fetched.end != FetchEnd::EndMarker) {
      report_.Note(Utf8FromGbk(DescribeFetchEnd(fetched.end, fetched.pageOffset)));
    }
    // Only a site that said "no answers" may be talking to a stranger.
    if (fetched.rows == 0 && fetched.end == FetchEnd::EndMarker) HintIfNotLoggedIn(cookies_, report_);
    report_.Note(std::to_string(fetched.rows) + " answers" +
                 (options_.output.empty() || !written ? "" : " written to " + options_.output));
    if (Interrupted()) return kExitStopped;
    return written && fetched.end == FetchEnd::EndMarker ? kExitDone : kExitSomeFailed;
  }

  int Hide(const std::vector<std::string>& ids) {
    if (!Fetch()) {
      report_.Note("stopped while listing: no hide request was sent");
      return kExitStopped;
    }
    const auto fetched = report_.Fetched();
    const bool complete = fetched.end == FetchEnd::EndMarker;
    const int incomplete = complete ? kExitDone : kExitSomeFailed;
    if (!complete) {
      report_.Note(Utf8FromGbk(DescribeFetchEnd(fetched.end, fetched.pageOffset)) + "; going on with the " +
                   std::to_string(fetched.rows) + " answers listed");
    }
    if (fetched.rows == 0) {
      if (complete) HintIfNotLoggedIn(cookies_, report_);
      return incomplete;
    }

    int ticked = 0;
    if (options_.all) {
      ticked = TickAll(window_);
    } else if (!options_.idsFile.empty()) {
      std::vector<std::string> missing;
      ticked = TickByIds(window_, ids, missing);
      if (!missing.empty()) {
        report_.Note(std::to_string(missing.size()) + " of the " + std::to_string(ids.size()) +
                     " ids are not in the list (already hidden, or not this account's answers), e.g. " +
                     missing.front());
      }
    } else {
      ticked = TickByKeywords(window_, options_.keywords);
    }
    if (ticked <= 0) {
      report_.Note("no answer is ticked: nothing to hide");
      return incomplete;
    }

    if (options_.dryRun) {
      std::vector<MemoryWindowServices::Row> chosen;
      for (const auto& row : window_.Rows()) {
        if (row.check == 1) chosen.push_back(row);
      }
      context_.out << AnswerListing(chosen, ListFormat::Table) << std::flush;
      report_.Note("dry run: " + std::to_string(ticked) + " answers would be hidden; no hide request was sent");
      return incomplete;
    }

    if (!options_.yes) {
      if (!context_.inIsTerminal) {
        report_.Note("standard input is not a terminal, so there is no one to ask: add --yes to hide the " +
                     std::to_string(ticked) + " answers without asking (or --dry-run to see them)");
        return kExitUsage;
      }
      if (!Confirm(ticked)) {
        report_.Note("nothing was hidden");
        return kExitDone;
      }
    }

    if (options_.autoSlow) {
      SetHidePacing({HidePacing::Mode::AutoSlow, {}});
    } else if (options_.pace > 0) {
      SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(std::llround(options_.pace * 1000))});
    }
    if (!TryBeginRun(RunKind::Hide)) return kExitSomeFailed;
    if (Interrupted()) RequestStop();
    HideSelectedAnswers();
    EndRun();

    const auto result = report_.Hidden();
    const bool stopped = result.stopped || Interrupted();
    const int notSent = result.asked - result.hidden - result.failed;
    context_.out << result.hidden << " hidden, " << result.failed << " failed";
    if (notSent > 0) context_.out << ", " << notSent << " not sent";
    context_.out << " (of " << result.asked << " ticked)" << (stopped ? "; stopped" : "") << '\n' << std::flush;
    bool written = true;
    if (!options_.output.empty()) written = Deliver(ResultCsv(), options_.output, context_, report_);
    if (stopped) return kExitStopped;
    return result.failed > 0 || !written ? kExitSomeFailed : incomplete;
  }

 private:
  bool Confirm(int ticked) {
    QuitOnInterrupt(true);
    context_.err << "隐藏 " << ticked << " 条回答? [y/N] " << std::flush;
    std::string answer;
    std::getline(context_.in, answer);
    QuitOnInterrupt(false);
    while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
  }

  // The list after the run, with each row's status and, for a failure, why:
  // the window's export.
  std::string ResultCsv() { return ListCsv(window_.Rows(), report_.FailureReasons()); }

  CliContext& context_;
  const Options& options_;
  std::vector<std::pair<std::string, std::string>> cookies_;
  MemoryWindowServices window_;
  TerminalReport report_;
  RunScope scope_;
};

}  // namespace

int RunCli(int argc, const char* const* argv, CliContext& context) {
  Options options;
  CLI::App app{"Lists the answers of a Baidu Zhidao account and hides them in a batch, from a terminal.",
               "quillmere-cli"};
  app.fallthrough();
  app.require_subcommand(1);
  app.footer(kHelpFooter);
  app.add_flag("--cookie-stdin", options.cookieStdin,
               "Read the session cookie from the first line of standard input instead of QUILLMERE_COOKIE");
  app.add_option("--site-host", options.siteHost,
                 "Talk to a local stand-in site at HOST:PORT (127.0.0.1 or localhost) instead of the real "
                 "site: for tests and trying things out")
      ->type_name("HOST:PORT");

  CLI::App* list = app.add_subcommand("list", "Fetch every answer and print it (or write it to a file)");
  list->add_option("--format", options.format, "table (default), csv (the window's export) or json")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  list->add_option("-o,--output", options.output, "Write the list whole to FILE instead of standard output")
      ->type_name("FILE");

  CLI::App* hide = app.add_subcommand(
      "hide", "Fetch every answer, tick some as the window would, and hide the ticked ones on the site");
  CLI::Option_group* which = hide->add_option_group("which answers", "Exactly one of these");
  which
      ->add_option("--keywords", options.keywords,
                   "Tick the answers whose title holds one of the keywords, separated by ASCII commas, "
                   "exactly as the window's 一键选中 (case matters; a full-width comma is part of a keyword)")
      ->type_name("TEXT");
  which->add_flag("--all", options.all, "Tick every answer");
  which
      ->add_option("--ids", options.idsFile,
                   "Tick the answers whose ids FILE lists: one id a line (or separated by blanks or commas), "
                   "or a CSV with an 答案编号 column such as an edited `list --format csv`; - reads standard input")
      ->type_name("FILE");
  which->require_option(1);
  hide->add_flag("--dry-run", options.dryRun, "Show what would be hidden and send no hide request");
  hide->add_flag("-y,--yes", options.yes, "Do not ask before hiding (needed when standard input is not a terminal)");
  CLI::Option* pace = hide->add_option("--pace", options.pace, "Wait SECONDS between two hide requests")
                          ->type_name("SECONDS")
                          ->check(CLI::Range(0.001, 3600.0));
  hide->add_flag("--auto-slow", options.autoSlow,
                 "No pause while the site confirms; after 3 refusals in a row wait 30 s, doubling up to 10 min")
      ->excludes(pace);
  hide->add_option("-o,--output", options.output,
                   "After the run, write the list with every row's status and failure reason to FILE (CSV)")
      ->type_name("FILE");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e, context.out, context.err) == 0 ? kExitDone : kExitUsage;
  }

  const std::string program = "quillmere-cli: ";
  if (!options.siteHost.empty()) {
    std::string error;
    if (!IsLoopbackHost(options.siteHost, error)) {
      context.err << program << error << '\n';
      return kExitUsage;
    }
    SiteConfig config = LocalSiteConfig(0);
    config.siteHost = config.passportHost = config.wapHost = options.siteHost;
    SetSite(config);
  } else {
    SetSite(SiteConfig{});
  }
  if (hide->parsed() && !options.keywords.empty()) {
    // Such a character would be looked for as "?": nearly every question holds one.
    if (const std::string lacking = CharacterGbkLacks(options.keywords); !lacking.empty()) {
      context.err << program << "the keywords hold \"" << lacking
                  << "\", which the site's titles (GBK) cannot hold; nothing was sent\n";
      return kExitUsage;
    }
  }
  for (const std::string& warning :
       hide->parsed() && !options.keywords.empty() ? KeywordWarnings(options.keywords) : std::vector<std::string>{}) {
    context.err << program << "note: " << warning << '\n';
  }

  // The session first: with --cookie-stdin it is the first line, and --ids - reads the rest.
  std::string cookieText;
  if (options.cookieStdin) {
    // Typed or pasted at a terminal, the cookie is not shown.
    const EchoOff hidden(context.inIsTerminal);
    if (context.inIsTerminal) context.err << "session cookie (not shown): " << std::flush;
    std::getline(context.in, cookieText);
    if (context.inIsTerminal) context.err << '\n';
  } else if (context.cookieVariable) {
    cookieText = *context.cookieVariable;
  }
  const auto cookies = ParseCookieText(cookieText);
  if (cookies.empty()) {
    context.err << program
                << (cookieText.empty() ? std::string("no session: set ") + kCookieVariable +
                                             " to the cookie of a logged-in browser session, or pass it with "
                                             "--cookie-stdin (see --help)"
                                       : std::string("the session cookie holds no name=value pair (see --help)"))
                << '\n';
    return kExitUsage;
  }

  std::vector<std::string> ids;
  if (hide->parsed() && !options.idsFile.empty()) {
    std::string text;
    std::string error;
    if (!ReadWhole(options.idsFile, context.in, text, error)) {
      context.err << program << error << '\n';
      return kExitUsage;
    }
    IdList parsed = ParseIdList(text);
    if (!parsed.error.empty()) {
      context.err << program << options.idsFile << ": " << parsed.error << '\n';
      return kExitUsage;
    }
    if (parsed.ids.empty()) {
      context.err << program << options.idsFile << ": no answer id in it\n";
      return kExitUsage;
    }
    if (!parsed.note.empty()) context.err << program << "note: " << options.idsFile << ": " << parsed.note << '\n';
    ids = std::move(parsed.ids);
  }

  inet::EnsureReady();
  Program run(context, options, cookies);
  return list->parsed() ? run.List() : run.Hide(ids);
}
