/*
 * Carries out the list and hide commands against an in-memory window. The constructor installs the
 * window and a terminal report as the program's window services and run observer. Each command
 * then fetches every answer with the session cookies, and the report's counts decide the notes and
 * exit codes. After the fetch, hide ticks rows by the chosen rule, confirms or skips asking, runs
 * the hide with the requested pacing, and sums up. Fetch must run before any ticking or listing,
 * since the window's rows come only from it.
 */
#include "cli/command_run.h"

#include <cmath>

#include "cli/answer_listing.h"
#include "cli/interrupt_watch.h"
#include "cli/row_picking.h"
#include "cli/session_cookie.h"
#include "export/answer_export.h"
#include "harvest/fetch_all_answers.h"
#include "hide/hide_pacing.h"
#include "hide/hide_selected_answers.h"
#include "net/cookie_store.h"
#include "report/outcome_words.h"
#include "run/run_control.h"
#include "run/run_observer.h"
#include "selection/selection.h"

// report_ is built from window_, which is declared earlier among the members and so is constructed
// first.
CommandRun::CommandRun(CliContext& context, const CliOptions& options,
                       std::vector<std::pair<std::string, std::string>> cookies)
    : context_(context),
      options_(options),
      cookies_(std::move(cookies)),
      report_(window_, context.out, context.err, context.errIsTerminal, context.language) {
  window_.SetLogging(false);  // no one reads the call log here
  if (context.errColumns) report_.SetTerminalWidth(context.errColumns);
  // From here on, the shared fetch and hide code reports to this window and this report.
  InstallWindowServices(&window_);
  InstallRunObserver(&report_);
}

CommandRun::~CommandRun() {
  // The session stays in this process's memory for the run alone.
  ClearCookies();
}

bool CommandRun::Fetch() {
  // The cookie store is emptied and refilled from the session each time, and the selection count
  // is reset, so every fetch starts from the session alone.
  ClearCookies();
  StoreSessionCookies(cookies_);
  SelectionCount = 0;
  // When another run already holds the program, no fetch happens and the command counts as
  // stopped.
  if (!TryBeginRun(RunKind::Fetch)) return false;
  // An interrupt that came before the run asks it to stop at once; EndRun still follows, so the
  // run is closed.
  if (Interrupted()) RequestStop();
  FetchAllAnswers();
  EndRun();
  return report_.Fetched().end != FetchEnd::Stopped && !Interrupted();
}

bool CommandRun::Deliver(const std::string& listing) {
  if (options_.output.empty()) {
    context_.out << listing << std::flush;
    return true;
  }
  const std::string error = WriteFileWhole(options_.output, listing);
  if (!error.empty()) {
    report_.Note(Say(context_.language, Msg::CannotWrite, {options_.output, error}));
    return false;
  }
  return true;
}

void CommandRun::HintIfNotLoggedIn() {
  bool hasLogin = false;
  // The extra hint about a missing login cookie is added only when no cookie carries the name
  // looked for here.
  for (const auto& cookie : cookies_) hasLogin = hasLogin || cookie.first == "BDUSS";
  const Language language = context_.language;
  report_.Note(Say(language, Msg::NotLoggedIn) + (hasLogin ? "" : Say(language, Msg::NoLoginCookie)) +
               Say(language, Msg::CopyCookieAgain));
}

int CommandRun::List() {
  if (!Fetch()) {
    report_.Note(Say(context_.language, Msg::ListStopped));
    return kExitStopped;
  }
  const auto fetched = report_.Fetched();
  if (fetched.end == FetchEnd::NotLoggedIn) {
    report_.Note(Say(context_.language, Msg::LoginExpired));
    return kExitUsage;
  }
  // Whether the list is complete depends on how the fetch ended and how many answers were lost. An
  // incomplete list is still delivered, followed by a note on why.
  const bool complete = FetchComplete(fetched.end, fetched.lost);
  const ListFormat format = options_.format == "csv"    ? ListFormat::Csv
                            : options_.format == "json" ? ListFormat::Json
                                                        : ListFormat::Table;
  const bool toTerminal = options_.output.empty() && context_.outIsTerminal;
  // A table width is passed only when printing to standard output; a file gets no limit.
  const bool written =
      Deliver(AnswerListing(window_.Rows(), format, options_.output.empty() ? TableWidth() : 0, toTerminal));
  if (!complete) {
    report_.Note(Utf8FromGbk(DescribeFetchOutcome(fetched.end, fetched.pageOffset, fetched.lost)));
  }
  // Only a site that said "no answers" may be talking to a stranger.
  if (fetched.rows == 0 && complete) HintIfNotLoggedIn();
  const std::string count = std::to_string(fetched.rows);
  // The wording that names the file is used only when the file was actually written.
  report_.Note(options_.output.empty() || !written
                   ? Say(context_.language, Msg::AnswersListed, {count})
                   : Say(context_.language, Msg::AnswersWritten, {count, options_.output}));
  if (Interrupted()) return kExitStopped;
  // An interrupt wins first, then a failed write or an incomplete list, and only then success.
  return written && complete ? kExitDone : kExitSomeFailed;
}

int CommandRun::Hide(const std::vector<std::string>& ids) {
  const Language language = context_.language;
  if (!Fetch()) {
    report_.Note(Say(language, Msg::HideStoppedWhileListing));
    return kExitStopped;
  }
  const auto fetched = report_.Fetched();
  if (fetched.end == FetchEnd::NotLoggedIn) {
    report_.Note(Say(language, Msg::LoginExpired));
    return kExitUsage;
  }
  const bool complete = FetchComplete(fetched.end, fetched.lost);
  // This code is carried into every later return, so an incomplete list downgrades even a clean
  // hide.
  const int incomplete = complete ? kExitDone : kExitSomeFailed;
  if (!complete) {
    report_.Note(Say(language, Msg::GoingOnWith,
                     {Utf8FromGbk(DescribeFetchOutcome(fetched.end, fetched.pageOffset, fetched.lost)),
                      std::to_string(fetched.rows)}));
  }
  // With no rows, nothing can be ticked.
  if (fetched.rows == 0) {
    if (complete) HintIfNotLoggedIn();
    return incomplete;
  }

  const int ticked = TickRows(ids);
  if (ticked <= 0) {
    report_.Note(Say(language, Msg::NothingTicked));
    return incomplete;
  }
  // Ask returns an exit code when the hide should not run (dry run, no terminal, refused) and
  // nullopt to go on.
  if (const std::optional<int> exit = Ask(ticked, incomplete)) return *exit;
  if (!RunHide()) return kExitSomeFailed;
  return Summarize(complete);
}

int CommandRun::TickRows(const std::vector<std::string>& ids) {
  const Language language = context_.language;
  int ticked = 0;
  // Exactly one selection rule was given on the command line. The --except keywords then untick
  // from what it picked: 10 ticked less 3 unticked leaves 7, and 0 left ends as nothing ticked.
  if (options_.all) {
    ticked = TickAll(window_);
  } else if (!options_.idsFile.empty()) {
    std::vector<std::string> missing;
    ticked = TickByIds(window_, ids, missing);
    if (!missing.empty()) {
      report_.Note(Say(language, Msg::IdsMissing,
                       {std::to_string(missing.size()), std::to_string(ids.size()), missing.front()}));
    }
  } else {
    ticked = TickByKeywords(window_, options_.keywords);
  }
  if (ticked > 0 && !options_.except.empty()) {
    const int unticked = UntickByKeywords(window_, options_.except);
    report_.Note(Say(language, Msg::ExceptUnticked, {std::to_string(unticked)}));
    ticked -= unticked;
  }
  return ticked;
}

std::optional<int> CommandRun::Ask(int ticked, int incomplete) {
  const Language language = context_.language;
  if (options_.dryRun) {
    std::vector<MemoryWindowServices::Row> chosen;
    // Rows whose check is 1 are the ticked ones, shown as a table for the dry run.
    for (const auto& row : window_.Rows()) {
      if (row.check == 1) chosen.push_back(row);
    }
    context_.out << AnswerListing(chosen, ListFormat::Table, TableWidth()) << std::flush;
    report_.Note(Say(language, Msg::DryRun, {std::to_string(ticked)}));
    return incomplete;
  }
  if (options_.yes) return std::nullopt;
  // With no terminal on standard input no one can answer the prompt, so the hide is refused rather
  // than reading whatever line comes.
  if (!context_.inIsTerminal) {
    report_.Note(Say(language, Msg::NotATerminal, {std::to_string(ticked)}));
    return kExitUsage;
  }
  if (!Confirm(ticked)) {
    report_.Note(Say(language, Msg::NothingHidden));
    return kExitDone;
  }
  return std::nullopt;
}

bool CommandRun::RunHide() {
  if (options_.autoSlow) {
    // Auto-slow wins over a fixed pace, and with neither the pacing is left as it was. The pace in
    // seconds is rounded to whole milliseconds: 0.25 gives 250 and 1.2 gives 1200.
    SetHidePacing({HidePacing::Mode::AutoSlow, {}});
  } else if (options_.pace > 0) {
    SetHidePacing({HidePacing::Mode::Fixed, std::chrono::milliseconds(std::llround(options_.pace * 1000))});
  }
  // False means another run holds the program; Hide turns that into kExitSomeFailed.
  if (!TryBeginRun(RunKind::Hide)) return false;
  if (Interrupted()) RequestStop();
  HideSelectedAnswers();
  EndRun();
  return true;
}

int CommandRun::Summarize(bool complete) {
  const Language language = context_.language;
  const int incomplete = complete ? kExitDone : kExitSomeFailed;
  const auto result = report_.Hidden();
  const bool stopped = result.stopped || Interrupted();
  // These are rows asked for but never settled either way: asked 10, hidden 6, failed 1 and
  // unconfirmed 1 leave 2 not sent.
  const int notSent = result.asked - result.hidden - result.failed - result.unconfirmed;
  std::string summary =
      Say(language, Msg::SummaryCounts, {std::to_string(result.hidden), std::to_string(result.failed)});
  if (result.unconfirmed > 0) summary += Say(language, Msg::SummaryUnconfirmed, {std::to_string(result.unconfirmed)});
  if (notSent > 0) summary += Say(language, Msg::SummaryNotSent, {std::to_string(notSent)});
  summary += Say(language, Msg::SummaryTicked, {std::to_string(result.asked)});
  if (!result.checkGap.empty()) {
    summary += Say(language, Msg::SummaryCheckIncomplete, {TerminalSafe(Utf8FromGbk(result.checkGap))});
  }
  // An expired login that stopped the run gets its own wording in place of the plain stopped note.
  if (result.loginExpired && result.stopped) {
    summary += Say(language, Msg::SummaryLoginExpired);
  } else if (stopped) {
    summary += Say(language, Msg::SummaryStopped);
  }
  // The fetch before did not list every answer: some may never have been offered.
  if (!complete) summary += "; " + Say(language, Msg::ListIncompleteNote);
  context_.out << summary << '\n' << std::flush;
  bool written = true;
  // The list after the run, with each row's status and, for a failure, why: the window's export.
  if (!options_.output.empty()) written = Deliver(ListCsv(window_.Rows(), report_.FailureReasons()));
  // Expired login without a user interrupt wins first, then any stop, then failures, unconfirmed
  // rows or a failed write, and last the list's completeness.
  if (result.loginExpired && result.stopped && !Interrupted()) {
    report_.Note(Say(language, Msg::LoginExpiredHint));
    return kExitUsage;
  }
  if (stopped) return kExitStopped;
  // Done only when every row ended confirmed.
  return result.failed > 0 || result.unconfirmed > 0 || !written ? kExitSomeFailed : incomplete;
}

int CommandRun::TableWidth() const {
  return context_.outIsTerminal ? context_.terminalColumns : 0;
}

bool CommandRun::Confirm(int ticked) {
  // Interrupt handling is switched for the prompt alone and set back once a line or the end of
  // input arrives.
  QuitOnInterrupt(true);
  context_.err << Say(context_.language, Msg::Confirm, {std::to_string(ticked)}) << std::flush;
  std::string answer;
  std::getline(context_.in, answer);
  QuitOnInterrupt(false);
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes";
}
