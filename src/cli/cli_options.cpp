#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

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
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) == 0 || std::stoi(port) > 65535) {
      error = Say(language, Msg::SiteHostBadPort, {port});
      return false;
    }
  }
  return true;
}

}  // namespace

bool KeywordsUsable(const std::string& keywords, bool ticking, CliContext& context) {
  if (keywords.empty()) return true;
  // Such a character would be looked for as "?": nearly every question holds one.
  if (const auto lacking = FindKeywordGbkLacks(keywords)) {
    context.err << "quillmere-cli: "
                << Say(context.language, Msg::KeywordGbkLacks, {lacking->character, TerminalSafe(lacking->keyword)})
                << '\n';
    return false;
  }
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
  app.fallthrough();
  app.require_subcommand(1);
  app.set_help_flag("-h,--help", Say(language, Msg::HelpHelp));
  app.set_version_flag("--version", std::string("quillmere-cli ") + QUILLMERE_VERSION, Say(language, Msg::HelpVersion));
  app.footer(Say(language, Msg::HelpFooter));
  app.add_flag("--cookie-stdin", options.cookieStdin, Say(language, Msg::HelpCookieStdin));
  app.add_option("--site-host", options.siteHost, Say(language, Msg::HelpSiteHost))->type_name("HOST:PORT");

  CLI::App* list = app.add_subcommand("list", Say(language, Msg::HelpList));
  list->add_option("--format", options.format, Say(language, Msg::HelpFormat))
      ->check(CLI::IsMember({"table", "csv", "json"}));
  list->add_option("-o,--output", options.output, Say(language, Msg::HelpListOutput))->type_name("FILE");

  CLI::App* hide = app.add_subcommand("hide", Say(language, Msg::HelpHide));
  CLI::Option_group* which = hide->add_option_group("which answers", Say(language, Msg::HelpWhich));
  which->add_option("--keywords", options.keywords, Say(language, Msg::HelpKeywords))->type_name("TEXT");
  which->add_option("--keywords-file", options.keywordsFile, Say(language, Msg::HelpKeywordsFile))->type_name("FILE");
  which->add_flag("--all", options.all, Say(language, Msg::HelpAll));
  which->add_option("--ids", options.idsFile, Say(language, Msg::HelpIds))->type_name("FILE");
  which->require_option(1);
  hide->add_option("--except", options.except, Say(language, Msg::HelpExcept))->type_name("KEYWORDS");
  hide->add_option("--except-file", options.exceptFile, Say(language, Msg::HelpExceptFile))->type_name("FILE");
  hide->add_flag("--dry-run", options.dryRun, Say(language, Msg::HelpDryRun));
  hide->add_flag("-y,--yes", options.yes, Say(language, Msg::HelpYes));
  CLI::Option* pace = hide->add_option("--pace", options.pace, Say(language, Msg::HelpPace))
                          ->type_name("SECONDS")
                          ->check(CLI::Range(0.001, 3600.0));
  hide->add_flag("--auto-slow", options.autoSlow, Say(language, Msg::HelpAutoSlow))->excludes(pace);
  hide->add_option("-o,--output", options.output, Say(language, Msg::HelpHideOutput))->type_name("FILE");

  std::string helpTopic;
  CLI::App* help = app.add_subcommand("help", Say(language, Msg::HelpHelp));
  help->add_option("command", helpTopic)->check(CLI::IsMember({"list", "hide"}));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = app.exit(e, context.out, context.err) == 0 ? kExitDone : kExitUsage;
    return std::nullopt;
  }
  if (help->parsed()) {
    // app.help() would show the help command's own.
    const auto formatter = app.get_formatter();
    constexpr auto mode = CLI::AppFormatMode::Normal;
    context.out << (helpTopic == "list"   ? formatter->make_help(list, "quillmere-cli list", mode)
                    : helpTopic == "hide" ? formatter->make_help(hide, "quillmere-cli hide", mode)
                                          : formatter->make_help(&app, "quillmere-cli", mode));
    exitCode = kExitDone;
    return std::nullopt;
  }
  options.command = list->parsed() ? CliOptions::Command::List : CliOptions::Command::Hide;

  const std::string program = "quillmere-cli: ";
  exitCode = kExitUsage;
  if (!options.siteHost.empty()) {
    std::string error;
    if (!IsLoopbackHost(options.siteHost, language, error)) {
      context.err << program << error << '\n';
      return std::nullopt;
    }
  }
  if (!KeywordsUsable(options.keywords, true, context) || !KeywordsUsable(options.except, false, context)) {
    return std::nullopt;
  }
  exitCode = kExitDone;
  return options;
}
