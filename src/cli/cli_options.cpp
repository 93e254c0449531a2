#include "cli/cli_options.h"

#include <CLI/CLI.hpp>

#include "cli/row_picking.h"

namespace {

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

}  // namespace

std::optional<CliOptions> ParseCommandLine(int argc, const char* const* argv, CliContext& context, int& exitCode) {
  CliOptions options;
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
    exitCode = app.exit(e, context.out, context.err) == 0 ? kExitDone : kExitUsage;
    return std::nullopt;
  }
  options.command = list->parsed() ? CliOptions::Command::List : CliOptions::Command::Hide;

  const std::string program = "quillmere-cli: ";
  exitCode = kExitUsage;
  if (!options.siteHost.empty()) {
    std::string error;
    if (!IsLoopbackHost(options.siteHost, error)) {
      context.err << program << error << '\n';
      return std::nullopt;
    }
  }
  if (hide->parsed() && !options.keywords.empty()) {
    // Such a character would be looked for as "?": nearly every question holds one.
    if (const std::string lacking = CharacterGbkLacks(options.keywords); !lacking.empty()) {
      context.err << program << "the keywords hold \"" << lacking
                  << "\", which the site's titles (GBK) cannot hold; nothing was sent\n";
      return std::nullopt;
    }
    for (const std::string& warning : KeywordWarnings(options.keywords)) {
      context.err << program << "note: " << warning << '\n';
    }
  }
  exitCode = kExitDone;
  return options;
}
