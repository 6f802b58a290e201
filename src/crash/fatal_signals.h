#pragma once
// The crash report for a fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT), which no exception handler sees. A signal handler may do next to
// nothing safely, so the report's texts are made when the handlers are
// installed; the handler only writes them (write(2)), with the signal's name
// and a stack trace, and the process then ends by the signal as it would have.

#include <string_view>

#include "crash/panic_printer.h"

namespace zorvit::crash {

// Installs the handlers, on a stack of their own so that a stack overflow is
// reported too. `commandLine` as given: the caller masks secrets in it. The
// report is written to `fd` (standard output, as the report of an exception).
void InstallFatalSignalReport(const PanicPrinter& printer, std::string_view commandLine,
                              int fd = 1);

}  // namespace zorvit::crash
