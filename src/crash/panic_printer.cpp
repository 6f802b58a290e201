/*
 * Turns an escaped failure into the crash report. FailureMessage gets the failure's text,
 * CrashDialog fills kCrashDialogLayout, and DisplayCrashDialog says the result through the UI.
 * HandlePanics wraps a run: an ExitRequest gives its status, and any other failure gives 1, with a
 * report unless IsQuietExit matches it.
 */
#include "crash/panic_printer.h"

#include <exception>

#include "base/exit.h"
#include "base/format.h"
#include "crash/stack_trace.h"

namespace zorvit::crash {

// The slot order is cli, installURL, issuesURL, commandLine, version, message, trace; CrashDialog
// passes its arguments in that order.
const char* const kCrashDialogLayout =
    "\n"
    "Something unexpected happened. This is a bug in %s.\n"
    "\n"
    "Please update to the latest cli and try the command again:\n"
    "%s\n"
    "\n"
    "Please create an issue at: %s\n"
    "\n"
    "Include the below information when creating the issue:\n"
    "\n"
    "Command\n"
    "%s\n"
    "\n"
    "CLI Version\n"
    "%s\n"
    "\n"
    "Error\n"
    "%s\n"
    "\n"
    "Stack Trace\n"
    "%s\n"
    "\n"
    "Your Platform Details\n"
    "e.g. Mac OS X 10.11, Windows 8.1 64-bit, Ubuntu 14.04.3 64-bit\n"
    "\n"
    "Shell\n"
    "e.g. Terminal, iTerm, Powershell, Cygwin, gnome-terminal, terminator\n";

namespace {

// A failure counts as quiet by its type, or by having the same message as a default
// base::QuietExit.
bool IsQuietExit(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const base::QuietExit&) {
    return true;
  } catch (...) {
  }
  // Reached for every failure that is not a QuietExit, so a thrown text equal to QuietExit's
  // what() is quiet too.
  return FailureMessage(failure) == base::QuietExit().what();
}

}  // namespace

// Catches std::exception first, then the three thrown text types.
std::string FailureMessage(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& error) {
    return error.what();
  } catch (const std::string& text) {
    return text;
  } catch (std::string_view text) {
    return std::string(text);
  } catch (const char* text) {
    // A thrown null C string gives an empty message.
    return text ? text : "";
  } catch (...) {
  }
  return "An unexpected type of error";
}

std::string CrashDialog(std::string_view cli, std::string_view version, std::string_view installURL,
                        std::string_view issuesURL, std::string_view message,
                        std::string_view commandLine, std::string_view trace) {
  // The arguments are reordered to the layout's order: installURL and issuesURL come before
  // commandLine, and version comes after it.
  return base::Sprintf(kCrashDialogLayout, cli, installURL, issuesURL, commandLine, version,
                       message, trace);
}

void PanicPrinter::DisplayCrashDialog(std::exception_ptr failure, std::string_view commandLine,
                                      std::string_view trace) const {
  // An empty exception_ptr has nothing to report, and a quiet exit prints nothing.
  if (!failure || IsQuietExit(failure)) return;
  ui.Say(CrashDialog(cli, version, installURL, issuesURL, FailureMessage(failure), commandLine,
                     trace));
}

// Only an ExitRequest keeps its own status; every other failure returns 1.
int HandlePanics(const PanicPrinter& printer, std::string_view commandLine,
                 const std::function<int()>& run) {
  try {
    return run();
  } catch (const base::ExitRequest& request) {
    return request.status();
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    try {
      // Checking for a quiet exit here avoids building StackTrace() for a failure whose report
      // would not be shown.
      if (!IsQuietExit(failure)) printer.DisplayCrashDialog(failure, commandLine, StackTrace());
    } catch (...) {
      // The report is the last word; a failure to print it changes nothing.
    }
    // The quiet exit and a reported failure both end with status 1.
    return 1;
  }
}

}  // namespace zorvit::crash
