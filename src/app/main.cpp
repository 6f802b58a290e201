#include "app/main.h"

#include <string>
#include <vector>

#include "app/application.h"
#include "app/help_layouts.h"
#include "build_settings.h"
#include "cf/cache_config.h"
#include "cli/parser.h"
#include "crash/fatal_signals.h"
#include "crash/panic_printer.h"
#include "global/global.h"
#include "terminal/color.h"
#include "uaac/targets.h"

namespace zorvit::app {

int Main(int argc, char** argv) {
  std::vector<std::string> argList(argv, argv + argc);
  if (argList.empty()) argList.push_back(global::kName);

  // Start-up: the colour decision comes first, since the help headings use it.
  terminal::InitColorSupport();
  global::ReadNoCache();
  const HelpLayouts layouts;

  global::PrepareConfigDir();
  global::SetCfHomeDir();
  cli::App app = TopLevel(argList[0], layouts);

  crash::PanicPrinter printer{"Zorvit CLI", global::VersionText(), settings::kInstallUrl,
                              settings::kIssuesUrl, *global::UI};
  std::string commandLine = MaskedCommandLine(app, argList);
  crash::InstallFatalSignalReport(printer, commandLine);
  return crash::HandlePanics(printer, commandLine, [&] {
    // Time-outs chosen with `cache config` apply before any lookup.
    cf::ApplySavedTimeouts();
    uaac::Targets->LoadConfig();
    std::vector<std::string> words(argList.begin() + 1, argList.end());
    return cli::RunApp(app, words);
  });
}

}  // namespace zorvit::app
