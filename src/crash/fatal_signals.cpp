#include "crash/fatal_signals.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>
#include <unwind.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace zorvit::crash {
namespace {

struct FatalSignal {
  int number;
  const char* message;  // the report's "Error"
};

constexpr FatalSignal kFatalSignals[] = {
    {SIGSEGV, "signal SIGSEGV: segmentation violation"},
    {SIGBUS, "signal SIGBUS: bus error"},
    {SIGFPE, "signal SIGFPE: floating-point exception"},
    {SIGILL, "signal SIGILL: illegal instruction"},
    {SIGABRT, "signal SIGABRT: abort"},
};

constexpr int kMaxFrames = 128;

// The report's slots known at installation, in the layout's order (cli,
// installURL, issuesURL, commandLine, version); the handler fills the layout
// itself, so that a run that does not crash pays only for these copies.
enum Slot { kCli, kInstallURL, kIssuesURL, kCommandLine, kVersion, kMessage, kTrace };
const std::string* knownSlots[kMessage];

// Where the handler runs: a stack overflow leaves no room on the thread's own.
alignas(16) char alternateStack[256 * 1024];

volatile sig_atomic_t reporting = 0;
int reportFd = STDOUT_FILENO;

void WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t written = ::write(reportFd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
}

void WriteText(const char* text) {
  std::size_t size = 0;
  while (text[size] != '\0') ++size;
  WriteAll(text, size);
}

void WriteString(const std::string* text) {
  if (text != nullptr) WriteAll(text->data(), text->size());
}

// " at 0x..." for a fault with an address.
void WriteAddress(const void* address) {
  char text[2 + 2 * sizeof(std::uintptr_t)];
  auto value = reinterpret_cast<std::uintptr_t>(address);
  std::size_t at = sizeof text;
  do {
    text[--at] = "0123456789abcdef"[value & 0xF];
    value >>= 4;
  } while (value != 0);
  text[--at] = 'x';
  text[--at] = '0';
  WriteText(" at ");
  WriteAll(text + at, sizeof text - at);
}

// The return addresses on the stack, innermost first. The unwinder is called
// directly: glibc's backtrace() would load the shared unwinder library on
// first use, which must not happen in a handler, and loading it ahead on every
// start would cost more than a whole completion. The unwinder is part of this
// binary (or already loaded with the C++ runtime).
struct FrameList {
  void** frames;
  int count;
};

_Unwind_Reason_Code AddFrame(struct _Unwind_Context* context, void* list) {
  auto* frames = static_cast<FrameList*>(list);
  if (frames->count >= kMaxFrames) return _URC_END_OF_STACK;
  // The unwinder hands an address as an integer; the report prints it, never calls it.
  frames->frames[frames->count++] =
      reinterpret_cast<void*>(_Unwind_GetIP(context));  // NOLINT(performance-no-int-to-ptr)
  return _URC_NO_REASON;
}

int CollectFrames(void** frames) {
  FrameList list{frames, 0};
  _Unwind_Backtrace(AddFrame, &list);
  return list.count;
}

// The trace slot: a tab before every frame; returns whether any was written.
bool WriteTrace() {
  void* frames[kMaxFrames];
  int count = CollectFrames(frames);
  for (int i = 0; i < count; ++i) {
    WriteAll("\t", 1);
    ::backtrace_symbols_fd(&frames[i], 1, reportFd);  // ends with a line feed
  }
  return count > 0;
}

void WriteReport(int number, siginfo_t* info) {
  const char* at = kCrashDialogLayout;
  int slot = kCli;
  while (*at != '\0') {
    const char* literal = at;
    while (*at != '\0' && !(at[0] == '%' && at[1] == 's')) ++at;
    WriteAll(literal, static_cast<std::size_t>(at - literal));
    if (*at == '\0') break;
    at += 2;
    if (slot < kMessage) {
      WriteString(knownSlots[slot]);
    } else if (slot == kMessage) {
      for (const FatalSignal& known : kFatalSignals) {
        if (known.number == number) WriteText(known.message);
      }
      if (info != nullptr && info->si_code > 0 && number != SIGABRT) WriteAddress(info->si_addr);
    } else if (slot == kTrace && WriteTrace() && *at == '\n') {
      ++at;  // the last frame's line feed ends the slot's line
    }
    ++slot;
  }
}

extern "C" void ReportFatalSignal(int number, siginfo_t* info, void*) {
  // SA_RESETHAND has put the default action back: a fault in here ends the
  // process at once, and re-raising below ends it by this signal.
  if (reporting == 0) {
    reporting = 1;
    WriteReport(number, info);
  }
  signal(number, SIG_DFL);
  raise(number);
}

}  // namespace

void InstallFatalSignalReport(const PanicPrinter& printer, std::string_view commandLine, int fd) {
  reportFd = fd;
  // Kept for the life of the process: the handler may run at any time.
  knownSlots[kCli] = new std::string(printer.cli);
  knownSlots[kInstallURL] = new std::string(printer.installURL);
  knownSlots[kIssuesURL] = new std::string(printer.issuesURL);
  knownSlots[kCommandLine] = new std::string(commandLine);
  knownSlots[kVersion] = new std::string(printer.version);

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = ReportFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  // A reader gone from standard output must not end the process by SIGPIPE.
  sigaddset(&action.sa_mask, SIGPIPE);
  for (const FatalSignal& known : kFatalSignals) sigaction(known.number, &action, nullptr);
}

}  // namespace zorvit::crash
