#pragma once
// The crash report: when a failure escapes command processing, the user is
// asked to update and to file an issue, with the command line, the version,
// the failure's message and a stack trace; the process then ends with status 1.
// The quiet exit of UI::Failed is recognised and ends it with status 1 silently.

#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "terminal/ui.h"

namespace zorvit::crash {

struct PanicPrinter {
  std::string cli;         // the program's label, "Zorvit CLI"
  std::string version;     // the version text
  std::string installURL;  // where the latest release is obtained
  std::string issuesURL;   // where issues are filed
  terminal::UI& ui;

  // Says the report for `failure` through the UI; nothing for no failure or the quiet exit.
  void DisplayCrashDialog(std::exception_ptr failure, std::string_view commandLine,
                          std::string_view trace) const;
};

// Runs `run` and returns its status. A base::ExitRequest gives its status; the
// quiet exit gives 1; any other failure prints the report (`commandLine` as
// given: the caller masks secrets in it) and gives 1.
int HandlePanics(const PanicPrinter& printer, std::string_view commandLine,
                 const std::function<int()>& run);

// The report's layout: seven "%s" slots, in the order of CrashDialog's
// arguments but cli, installURL, issuesURL, commandLine, version, message, trace.
extern const char* const kCrashDialogLayout;

// The report's text.
std::string CrashDialog(std::string_view cli, std::string_view version, std::string_view installURL,
                        std::string_view issuesURL, std::string_view message,
                        std::string_view commandLine, std::string_view trace);

// The message shown for `failure`: what() of an exception, the text of a thrown
// text, else "An unexpected type of error".
std::string FailureMessage(std::exception_ptr failure);

}  // namespace zorvit::crash
