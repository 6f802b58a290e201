#include "app/main.h"

#include <string>
#include <vector>

#include "app/application.h"
#include "app/help_layouts.h"
#include "base/exit.h"
#include "cli/parser.h"
#include "global/global.h"
#include "terminal/color.h"

namespace zorvit::app {

int Main(int argc, char** argv) {
  std::vector<std::string> argList(argv, argv + argc);

  // Start-up: the colour decision comes first, since the help headings use it.
  terminal::InitColorSupport();
  global::ReadNoCache();
  const HelpLayouts layouts;

  global::PrepareConfigDir();
  global::SetCfHomeDir();
  cli::App app = TopLevel(argList.empty() ? global::kName : argList[0], layouts);
  std::vector<std::string> words(argList.begin() + (argList.empty() ? 0 : 1), argList.end());
  try {
    return cli::RunApp(app, words);
  } catch (const base::QuietExit&) {
    return 1;
  } catch (const base::ExitRequest& request) {
    return request.status();
  }
}

}  // namespace zorvit::app
