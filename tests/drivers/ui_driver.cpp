// Drives the terminal UI from the end-to-end tests:
//   ui_driver ask N            asks N questions and says each answer
//   ui_driver password-then-ask  a password prompt, then an ordinary question
//   ui_driver verified         a verified password, then an ordinary question
//   ui_driver failed           fails the command
//   ui_driver crash            lets a failure escape into the crash report
// Everything runs inside the crash handler, as the application's commands do.

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/strings.h"
#include "crash/panic_printer.h"
#include "terminal/color.h"
#include "terminal/ui.h"

using namespace zorvit;

namespace {

int Drive(terminal::UI& ui, const std::string& what, int argc, char** argv) {
  if (what == "ask") {
    int count = argc > 2 ? std::atoi(argv[2]) : 1;
    for (int i = 0; i < count; ++i) ui.Say("got [%s]", ui.Ask("Answer"));
  } else if (what == "password-then-ask") {
    ui.Say("password [%s]", ui.AskForPassword("Password"));
    ui.Say("name [%s]", ui.Ask("Name"));
  } else if (what == "verified") {
    ui.Say("secret [%s]", ui.AskForVerifiedPassword("Secret"));
    ui.Say("name [%s]", ui.Ask("Name"));
  } else if (what == "failed") {
    ui.Failed("went %s", "wrong");
  } else if (what == "crash") {
    throw std::runtime_error("the driver crashed on purpose");
  } else {
    ui.Say("unknown request %s", what);
    return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  terminal::InitColorSupport();
  std::unique_ptr<terminal::UI> ui = terminal::NewTerminalUI();
  crash::PanicPrinter printer{"Zorvit CLI", "zorvit-labs-test-beta",
                              "https://example.test/releases", "https://example.test/issues", *ui};
  std::vector<std::string> words(argv, argv + argc);
  std::string what = argc > 1 ? argv[1] : "";
  return crash::HandlePanics(printer, base::Join(words, " "),
                             [&] { return Drive(*ui, what, argc, argv); });
}
