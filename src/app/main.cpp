#include "app/main.h"

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/help_layouts.h"
#include "app/top_level.h"
#include "base/process_value.h"
#include "build_settings.h"
#include "cf/background_refresh.h"
#include "cf/cache_config.h"
#include "cf/command_line_secrets.h"
#include "cli/parser.h"
#include "crash/fatal_signals.h"
#include "crash/panic_printer.h"
#include "global/global.h"
#include "terminal/color.h"
#include "terminal/ui.h"
#include "terminal/writer.h"
#include "trace/command_line.h"
#include "trace/trace.h"
#include "uaac/targets.h"

namespace zorvit::app {

int Main(int argc, char** argv) {
  std::vector<std::string> argList(argv, argv + argc);
  if (argList.empty()) argList.push_back(global::kName);
  std::vector<std::string> words(argList.begin() + 1, argList.end());

  // Start-up: the colour decision comes first, since the help headings use it.
  terminal::InitColorSupport();
  global::ReadNoCache();
  const HelpLayouts layouts;

  global::PrepareConfigDir();
  global::SetCfHomeDir();
  cli::App app = TopLevel(argList[0], layouts);

  // A shell reads a completion answer as candidates, so the answer leaves only
  // when it is whole: a failure on the way (a bad cf config, a crash) says why
  // on standard error and leaves standard output empty.
  const bool completing = cli::AsksForCompletion(words);
  trace::Start(std::getenv("ZORVIT_TRACE"), completing);
  trace::DeclareOwnSecrets("cf", &cf::HideCommandLineSecrets);
  terminal::StringWriter answer;
  std::optional<base::ScopedReplace<terminal::UI>> answerUI;
  std::unique_ptr<terminal::UI> reportUI;
  if (completing) {
    // A Tab never waits for a list it has seen before: a stale one is
    // answered while a background process refreshes it.
    cf::AnswerStaleLists(true);
    answerUI.emplace(global::UI, terminal::NewCompletionUI(answer));
    reportUI = terminal::NewUI(STDIN_FILENO, terminal::Stderr());
  }

  crash::PanicPrinter printer{"Zorvit CLI", global::VersionText(), settings::kInstallUrl,
                              settings::kIssuesUrl, reportUI ? *reportUI : *global::UI};
  std::string commandLine = MaskedCommandLine(app, argList);
  crash::InstallFatalSignalReport(printer, commandLine, completing ? STDERR_FILENO : STDOUT_FILENO);
  int status = crash::HandlePanics(printer, commandLine, [&] {
    // Time-outs chosen with `cache config` apply before any lookup.
    cf::ApplySavedTimeouts();
    uaac::Targets->LoadConfig();
    return cli::RunApp(app, words);
  });
  if (completing && status == 0) terminal::Stdout().Write(answer.text());
  return status;
}

}  // namespace zorvit::app
