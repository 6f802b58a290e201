// Ends in a fatal signal with the crash report installed, for the end-to-end tests:
//   crash_driver segv | stack-overflow | abort | bus | fpe | ill [WORDS...]
// The words after the first are part of the command line the report shows.

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "crash/fatal_signals.h"
#include "terminal/ui.h"

using namespace zorvit;

namespace {

volatile std::uintptr_t faultAddress = 8;

// Recursion the compiler can neither flatten nor turn into a loop.
int Recurse(int depth) {
  if (depth < 0) return 0;  // never: only so that the recursion has an end in the compiler's eyes
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  return Recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char** argv) {
  std::unique_ptr<terminal::UI> ui = terminal::NewTerminalUI();
  crash::PanicPrinter printer{"Zorvit CLI", "zorvit-labs-test-beta",
                              "https://example.test/releases", "https://example.test/issues", *ui};
  std::vector<std::string> words(argv, argv + argc);
  crash::InstallFatalSignalReport(printer, base::Join(words, " "));
  std::string what = argc > 1 ? argv[1] : "";
  if (what == "segv") {
    *reinterpret_cast<volatile int*>(faultAddress) = 1;
  } else if (what == "stack-overflow") {
    return Recurse(0);
  } else if (what == "abort") {
    std::abort();
  } else if (what == "bus") {
    raise(SIGBUS);
  } else if (what == "fpe") {
    raise(SIGFPE);
  } else if (what == "ill") {
    raise(SIGILL);
  }
  return 2;
}
