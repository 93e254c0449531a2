/*
 * Turns the command line into checked CliOptions. A CLI11 app with list, hide and help subcommands
 * is built over one CliOptions, and parsing fills its fields; later checks reject a --site-host
 * that is not a loopback address and keywords the site cannot hold. CLI11 prints help, the version
 * and English errors itself. Other errors are rebuilt in the session's language by cutting option
 * names and values out of CLI11's English message text. Before any help is made, the help
 * formatter is replaced by one without CLI11's own sentences, and its labels are renamed.
 */
#include "cli/cli_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "cli/answer_listing.h"
#include "cli/row_picking.h"
#include "selection/keyword_checks.h"

namespace {

bool IsLoopbackHost(const std::string& hostAndPort, Language language, std::string& error) {
  const size_t colon = hostAndPort.rfind(':');
  const std::string host = hostAndPort.substr(0, colon);
  if (host != "127.0.0.1" && host != "localhost") {
    error = Say(language, Msg::SiteHostNotLocal, {host});
    return false;
  }
  if (colon == std::string::npos) {
    error = Say(language, Msg::SiteHostNoPort, {hostAndPort});
    return false;
  }
  {
    const std::string port = hostAndPort.substr(colon + 1);
    // Allowing five digits at most keeps std::stoi from throwing on an overlong number. "0" and
    // "70000" still pass the digit test and are caught by the value tests.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) == 0 || std::stoi(port) > 65535) {
      error = Say(language, Msg::SiteHostBadPort, {port});
      return false;
    }
  }
  return true;
}

// Levenshtein distance, for the command a person most likely meant.
size_t EditDistance(std::string_view a, std::string_view b) {
  // Only one row of the table is kept. row[j] holds the distance from the first i characters of a
  // to the first j of b, and diagonal saves the previous row's row[j-1] before it is overwritten.
  // Example: "lst" against "list" ends at 1.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// A word in the place of the command that names none: the closest command
// when it is a slip of the keyboard away.
std::string UnknownCommandText(const std::string& word, Language language) {
  std::string nearest;
  // Starting at 3 means only a distance of 1 or 2 earns a suggestion, and the strict < keeps the
  // earlier command on a tie. "hlep" is 2 from "help" and 3 from "hide", so help is suggested;
  // "status" is further than 2 from all three and gets the plain unknown-command text.
  size_t best = 3;
  for (const char* command : {"list", "hide", "help"}) {
    const size_t distance = EditDistance(word, command);
    if (distance < best) {
      best = distance;
      nearest = command;
    }
  }
  const std::string shown = TerminalSafe(word);
  return nearest.empty() ? Say(language, Msg::UsageUnknownCommand, {shown})
                         : Say(language, Msg::UsageDidYouMean, {shown, nearest});
}

// Both return an empty string when the marker is absent, which the callers below read as "this
// message has no such part". After also returns empty when the marker ends the text.
std::string After(const std::string& text, std::string_view marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(at + marker.size());
}

std::string Before(const std::string& text, std::string_view marker) {
  const size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(0, at);
}

// "3600.000000" as "3600", "0.001000" as "0.001".
std::string ShortNumber(std::string number) {
  // A number without a point is returned whole, so "100" keeps its zeros; only a fraction's
  // trailing zeros and then a bare point are dropped.
  if (number.find('.') == std::string::npos) return number;
  while (!number.empty() && number.back() == '0') number.pop_back();
  if (!number.empty() && number.back() == '.') number.pop_back();
  return number;
}

// CLI11's own words for a usage error, in the program's words: CLI11 speaks
// English only, and a line that starts in one language and ends in another
// reads as neither. The names in its words (options, values) are taken over.
std::string UsageErrorText(const CLI::ParseError& error, const std::vector<std::string>& leftOver, bool anyCommand,
                           Language language) {
  // Each branch cuts what it needs out of CLI11's English message around fixed phrases; when a
  // phrase is not found, the branch falls through to the generic UsageOther text at the end.
  const std::string what = error.what();
  if (dynamic_cast<const CLI::RequiredError*>(&error)) {
    // When no subcommand was parsed and the first left-over word does not start with '-', the word
    // is taken as a mistyped command, and that text wins over CLI11's.
    if (!anyCommand && !leftOver.empty() && leftOver.front().rfind('-', 0) != 0) {
      return UnknownCommandText(leftOver.front(), language);
    }
    if (what.rfind("A subcommand", 0) == 0) return Say(language, Msg::UsageNoCommand);
    if (what.rfind("Exactly 1 option from [", 0) == 0) {
      // Worked cut: "Exactly 1 option from [--a,--b] is required and 2 were given" gives options
      // "--a,--b" and given "2". When no count can be cut out, "0" is shown.
      std::string options = Before(After(what, "["), "]");
      std::string given = Before(After(what, "] is required and "), " were given");
      if (given.empty()) given = "0";
      if (language == Language::Chinese) {
        // The Chinese loop replaces each ',' with the three-byte '、' and searches again from the
        // same place, which finds no comma in those bytes and moves on. The English loop searches
        // from past the inserted ", " so it never meets the comma it just placed: "--a,--b"
        // becomes "--a, --b".
        for (size_t at = options.find(','); at != std::string::npos; at = options.find(',', at)) {
          options.replace(at, 1, "、");
        }
      } else {
        for (size_t at = options.find(','); at != std::string::npos; at = options.find(',', at + 2)) {
          options.replace(at, 1, ", ");
        }
      }
      return Say(language, Msg::UsageExactlyOne, {options, given});
    }
  } else if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    if (!anyCommand && !leftOver.empty() && leftOver.front().rfind('-', 0) != 0) {
      return UnknownCommandText(leftOver.front(), language);
    }
    return Say(language, Msg::UsageUnexpected, {TerminalSafe(After(what, "expected: "))});
  } else if (dynamic_cast<const CLI::ExcludesError*>(&error)) {
    // The option names on each side of " excludes " are shown as CLI11 wrote them.
    return Say(language, Msg::UsageExcludes, {Before(what, " excludes "), After(what, " excludes ")});
  } else if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) {
    // The option's name is looked for first before ": ", then between " arguments to " and ",
    // got". With neither, the generic text is used.
    std::string name = Before(what, ": ");
    if (name.empty()) name = Before(After(what, " arguments to "), ", got");
    if (!name.empty()) return Say(language, Msg::UsageNeedsValue, {name});
  } else if (dynamic_cast<const CLI::ValidationError*>(&error)) {
    const std::string name = Before(what, ": ");
    const std::string detail = After(what, ": ");
    // The range test must come first, because " not in range " also contains " not in " and the
    // set branch would take it. Example: the detail "Value 5000 not in range 0.001000 to
    // 3600.000000" gives the value "5000" and the bounds "0.001" and "3600".
    if (const std::string range = After(detail, " not in range "); !range.empty()) {
      return Say(language, Msg::UsageOutOfRange,
                 {name, TerminalSafe(Before(After(detail, "Value "), " not in range ")),
                  ShortNumber(Before(range, " to ")), ShortNumber(After(range, " to "))});
    }
    if (const std::string set = After(detail, " not in "); !set.empty()) {
      // The braces around the set are stripped only when something lies between them: "{a,b}"
      // becomes "a,b".
      std::string choices = set.size() > 2 && set.front() == '{' ? set.substr(1, set.size() - 2) : set;
      if (language == Language::Chinese) {
        for (size_t at = choices.find(','); at != std::string::npos; at = choices.find(',', at)) {
          choices.replace(at, 1, "、");
        }
      }
      return Say(language, Msg::UsageNotAllowed, {name, TerminalSafe(Before(detail, " not in ")), choices});
    }
    if (!name.empty()) return Say(language, Msg::UsageBadValue, {name, TerminalSafe(detail)});
  } else if (dynamic_cast<const CLI::ConversionError*>(&error)) {
    // The pair is cut at " = " into the option's name and the value typed.
    const std::string pair = After(what, "Could not convert: ");
    if (!pair.empty())
      return Say(language, Msg::UsageBadValue, {Before(pair, " = "), TerminalSafe(After(pair, " = "))});
  }
  return Say(language, Msg::UsageOther);
}

// CLI11's help with none of its own English sentences: an option group is
// headed by its name, and its description says by itself how many to choose.
class ProgramHelp : public CLI::Formatter {
 public:
  // The description is printed bare with one line break, or as nothing at all when it is empty.
  std::string make_description(const CLI::App* app) const override {
    const std::string description = app->get_description();
    return description.empty() ? std::string() : description + "\n";
  }
  // When the text begins with exactly "[Option Group: NAME]", that prefix becomes "NAME:"; any
  // other text passes unchanged.
  std::string make_expanded(const CLI::App* sub) const override {
    std::string text = CLI::Formatter::make_expanded(sub);
    const std::string english = "[Option Group: " + sub->get_group() + "]";
    if (text.rfind(english, 0) == 0) text.replace(0, english.size(), sub->get_group() + ":");
    return text;
  }
};

// The help's own words (headings, REQUIRED) in the program's language. The
// kinds of values (FILE, TEXT) stay as they are: CLI11 lines its columns up by
// bytes, and a Chinese word there would push them apart.
void NameHelpWords(CLI::App& app, Language language) {
  // The formatter must be installed before the labels below are set, since get_formatter then
  // returns this new instance. The default options group is named in every language.
  app.formatter(std::make_shared<ProgramHelp>());
  app.option_defaults()->group(Say(language, Msg::HelpOptionsHeading));
  // CLI11's English labels are its own; the English help keeps them.
  if (language == Language::English) return;
  // Each label maps one of CLI11's built-in English words to the session language's text.
  const auto formatter = app.get_formatter();
  formatter->label("Usage", Say(language, Msg::HelpUsage));
  formatter->label("OPTIONS", Say(language, Msg::HelpOptionsHeading));
  formatter->label("SUBCOMMAND", Say(language, Msg::HelpCommandHeading));
  formatter->label("SUBCOMMANDS", Say(language, Msg::HelpCommandsHeading));
  formatter->label("Positionals", Say(language, Msg::HelpPositionalsHeading));
  formatter->label("REQUIRED", Say(language, Msg::HelpRequired));
  formatter->label("Excludes", Say(language, Msg::HelpExcludes));
  formatter->label("Needs", Say(language, Msg::HelpNeeds));
}

}  // namespace

bool KeywordsUsable(const std::string& keywords, bool ticking, CliContext& context) {
  // No keywords means nothing to check and nothing to note.
  if (keywords.empty()) return true;
  // Such a character would be looked for as "?": nearly every question holds one.
  if (const auto lacking = FindKeywordGbkLacks(keywords)) {
    context.err << "quillmere-cli: "
                << Say(context.language, Msg::KeywordGbkLacks, {lacking->character, TerminalSafe(lacking->keyword)})
                << '\n';
    return false;
  }
  // Warnings about what would tick everything apply only to ticking keywords; spelling notes are
  // gathered for both kinds and printed after them.
  std::vector<std::string> notes = ticking ? KeywordWarnings(keywords, context.language) : std::vector<std::string>();
  for (std::string& note : KeywordSpellingNotes(keywords, context.language)) notes.push_back(std::move(note));
  for (const std::string& note : notes) {
    // Each keyword as typed: what the site wrote is not in here, but a pasted control byte could be.
    context.err << "quillmere-cli: " << Say(context.language, Msg::Note) << TerminalSafe(note) << '\n';
  }
  return true;
}

std::optional<CliOptions> ParseCommandLine(int argc, const char* const* argv, CliContext& context, int& exitCode) {
  CliOptions options;
  const Language language = context.language;
  CLI::App app{Say(language, Msg::HelpDescription), "quillmere-cli"};
  NameHelpWords(app, language);
  // With fallthrough, main-app options such as --cookie-stdin can also be given after the
  // subcommand name.
  app.fallthrough();
  // Exactly one subcommand is required, so running with no command at all becomes a RequiredError,
  // handled below.
  app.require_subcommand(1);
  app.set_help_flag("-h,--help", Say(language, Msg::HelpHelp));
  app.set_version_flag("--version", std::string("quillmere-cli ") + QUILLMERE_VERSION, Say(language, Msg::HelpVersion));
  app.footer(Say(language, Msg::HelpFooter));
  app.add_flag("--cookie-stdin", options.cookieStdin, Say(language, Msg::HelpCookieStdin));
  app.add_option("--site-host", options.siteHost, Say(language, Msg::HelpSiteHost))->type_name("HOST:PORT");

  CLI::App* list = app.add_subcommand("list", Say(language, Msg::HelpList));
  list->group(Say(language, Msg::HelpCommandsHeading));
  list->get_help_ptr()->group(Say(language, Msg::HelpOptionsHeading));
  list->add_option("--format", options.format, Say(language, Msg::HelpFormat))
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"table", "csv", "json"}));
  list->add_option("-o,--output", options.output, Say(language, Msg::HelpListOutput))->type_name("FILE");

  CLI::App* hide = app.add_subcommand("hide", Say(language, Msg::HelpHide));
  hide->group(Say(language, Msg::HelpCommandsHeading));
  hide->get_help_ptr()->group(Say(language, Msg::HelpOptionsHeading));
  CLI::Option_group* which =
      hide->add_option_group(Say(language, Msg::HelpWhichHeading), Say(language, Msg::HelpWhich));
  which->add_option("--keywords", options.keywords, Say(language, Msg::HelpKeywords))->type_name("TEXT");
  which->add_option("--keywords-file", options.keywordsFile, Say(language, Msg::HelpKeywordsFile))->type_name("FILE");
  which->add_flag("--all", options.all, Say(language, Msg::HelpAll));
  which->add_option("--ids", options.idsFile, Say(language, Msg::HelpIds))->type_name("FILE");
  // Exactly one of --keywords, --keywords-file, --all and --ids must be given; breaking this
  // yields the "Exactly 1 option from" error that UsageErrorText rewords.
  which->require_option(1);
  hide->add_option("--except", options.except, Say(language, Msg::HelpExcept))->type_name("KEYWORDS");
  hide->add_option("--except-file", options.exceptFile, Say(language, Msg::HelpExceptFile))->type_name("FILE");
  hide->add_flag("--dry-run", options.dryRun, Say(language, Msg::HelpDryRun));
  hide->add_flag("-y,--yes", options.yes, Say(language, Msg::HelpYes));
  CLI::Option* pace = hide->add_option("--pace", options.pace, Say(language, Msg::HelpPace))
                          ->type_name("SECONDS")
                          ->check(CLI::Range(0.001, 3600.0).description(""));
  // --auto-slow and --pace cannot be combined; the ExcludesError branch words the refusal.
  hide->add_flag("--auto-slow", options.autoSlow, Say(language, Msg::HelpAutoSlow))->excludes(pace);
  hide->add_option("-o,--output", options.output, Say(language, Msg::HelpHideOutput))->type_name("FILE");

  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", Say(language, Msg::HelpHelp));
  help->group(Say(language, Msg::HelpCommandsHeading));
  help->get_help_ptr()->group(Say(language, Msg::HelpOptionsHeading));
  // The topic is an optional positional; with none given, the main help is printed.
  help->add_option("command", helpTopic)->check(CLI::IsMember({"list", "hide"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Which subcommands parsed and what CLI11 left over decide whether the error is about an
    // unknown command word.
    const bool anyCommand = list->parsed() || hide->parsed() || help->parsed();
    const std::vector<std::string> leftOver = app.remaining();
    const bool unknownCommand = !anyCommand && !leftOver.empty() && leftOver.front().rfind('-', 0) != 0;
    // Help and --version are CLI11's to print (its headings are named above); English
    // errors are CLI11's own words, but for the command it cannot name.
    if (e.get_exit_code() == 0 || (language == Language::English && !unknownCommand)) {
      // app.exit prints the help, the version or the error to the given streams and returns
      // CLI11's code; zero maps to kExitDone, anything else to kExitUsage.
      exitCode = app.exit(e, context.out, context.err) == 0 ? kExitDone : kExitUsage;
      return std::nullopt;
    }
    context.err << "quillmere-cli: " << UsageErrorText(e, leftOver, anyCommand, language) << '\n'
                << Say(language, Msg::UsageSeeHelp) << '\n';
    exitCode = kExitUsage;
    return std::nullopt;
  }
  if (help->parsed()) {
    // app.help() would show the help command's own.
    const auto formatter = app.get_formatter();
    constexpr auto mode = CLI::AppFormatMode::Normal;
    // The topic picks the subcommand whose help is made, and an empty topic shows the main
    // program's help.
    context.out << (helpTopic == "list"   ? formatter->make_help(list, "quillmere-cli list", mode)
                    : helpTopic == "hide" ? formatter->make_help(hide, "quillmere-cli hide", mode)
                                          : formatter->make_help(&app, "quillmere-cli", mode));
    exitCode = kExitDone;
    return std::nullopt;
  }
  // Help has already returned and one subcommand is required, so any command that is not list is
  // hide.
  options.command = list->parsed() ? CliOptions::Command::List : CliOptions::Command::Hide;

  const std::string program = "quillmere-cli: ";
  // Set to the usage code first so every early return below carries it; only a run through all the
  // checks reaches kExitDone.
  exitCode = kExitUsage;
  if (!options.siteHost.empty()) {
    std::string error;
    if (!IsLoopbackHost(options.siteHost, language, error)) {
      context.err << program << error << '\n';
      return std::nullopt;
    }
  }
  // Only keywords typed on the command line are checked here; the contents of --keywords-file and
  // --except-file are checked once read. Except keywords never tick, so their tick warnings are
  // skipped.
  if (!KeywordsUsable(options.keywords, true, context) || !KeywordsUsable(options.except, false, context)) {
    return std::nullopt;
  }
  exitCode = kExitDone;
  return options;
}
