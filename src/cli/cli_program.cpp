/*
 * Runs one invocation from start to end. It parses the options, checks the output path, points the
 * site at the real host or a local one, reads the session cookies, reads the keyword and id files,
 * and hands the resolved options to CommandRun. Each failure before the run prints one line and
 * returns kExitUsage.
 */
#include "cli/cli_program.h"

#include "cli/cli_input.h"
#include "cli/cli_options.h"
#include "cli/command_run.h"
#include "cli/interrupt_watch.h"
#include "cli/output_file.h"
#include "net/inet.h"
#include "platform/site_config.h"
#include "run/run_control.h"

int RunCli(int argc, const char* const* argv, CliContext& context) {
  int exitCode = kExitDone;
  const auto options = ParseCommandLine(argc, argv, context, exitCode);
  // nullopt covers help, version and usage errors alike; exitCode already says which.
  if (!options) return exitCode;
  SetInterruptLanguage(context.language);

  const std::string program = "quillmere-cli: ";
  // The output path is checked before any network work, so a bad path fails before anything is
  // fetched.
  if (!options->output.empty()) {
    if (const std::string problem = OutputFileProblem(options->output, context.language); !problem.empty()) {
      context.err << program << problem << '\n';
      return kExitUsage;
    }
  }

  if (!options->siteHost.empty()) {
    // A local host takes a local config with all three hosts set to it. Otherwise the default
    // config is installed, so each run sets the site afresh.
    SiteConfig config = LocalSiteConfig(0);
    config.siteHost = config.passportHost = config.wapHost = options->siteHost;
    SetSite(config);
  } else {
    SetSite(SiteConfig{});
  }

  // The session first: with --cookie-stdin it is the first line, and --ids - reads the rest.
  std::string error;
  auto cookies = ReadSession(options->cookieStdin, context, error);
  if (cookies.empty()) {
    context.err << program << error << '\n';
    return kExitUsage;
  }

  // Keyword files are read after the session and checked as keywords typed on the command line are.
  CliOptions resolved = *options;
  if (!resolved.keywordsFile.empty()) {
    resolved.keywords = ReadKeywordsFile(resolved.keywordsFile, context, error);
    if (resolved.keywords.empty()) {
      context.err << program << error << '\n';
      return kExitUsage;
    }
    if (!KeywordsUsable(resolved.keywords, true, context)) return kExitUsage;
  }
  if (!resolved.exceptFile.empty()) {
    const std::string more = ReadKeywordsFile(resolved.exceptFile, context, error);
    if (more.empty()) {
      context.err << program << error << '\n';
      return kExitUsage;
    }
    if (!KeywordsUsable(more, false, context)) return kExitUsage;
    // Except keywords from the file are joined to any typed ones with a comma: "a" plus "b,c"
    // gives "a,b,c".
    resolved.except += (resolved.except.empty() ? "" : ",") + more;
  }

  std::vector<std::string> ids;
  // Ids are read only for hide, and an empty result is an error.
  if (options->command == CliOptions::Command::Hide && !options->idsFile.empty()) {
    std::string note;
    ids = ReadIdsFile(options->idsFile, context, error, note);
    if (ids.empty()) {
      context.err << program << error << '\n';
      return kExitUsage;
    }
    if (!note.empty()) context.err << program << Say(context.language, Msg::Note) << note << '\n';
  }

  inet::EnsureReady();
  LinkStopToTransport();
  CommandRun run(context, resolved, std::move(cookies));
  return resolved.command == CliOptions::Command::List ? run.List() : run.Hide(ids);
}
