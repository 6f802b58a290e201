#include "terminal/prompt_signals.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>

#include "base/exit.h"

namespace zorvit::terminal {
namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t caught = 0;

// Saved by the one PromptSignals alive (prompts do not nest).
struct sigaction previousActions[3];
sigset_t previousMask;

extern "C" void RecordPromptSignal(int signal) {
  if (caught == 0) caught = signal;
}

}  // namespace

PromptSignals::PromptSignals() {
  caught = 0;
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  sigprocmask(SIG_BLOCK, &set, &previousMask);
  struct sigaction action {};
  action.sa_handler = RecordPromptSignal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previousActions[i]);
}

PromptSignals::~PromptSignals() {
  // A signal still pending now gets the action it had before the prompt.
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previousActions[i], nullptr);
  sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

bool PromptSignals::WaitReadable(int fd) {
  for (;;) {
    if (caught != 0) return false;
    pollfd wanted{fd, POLLIN, 0};
    // The signals are let through only while waiting.
    int ready = ::ppoll(&wanted, 1, nullptr, &previousMask);
    if (ready < 0 && errno == EINTR) continue;
    return caught == 0;
  }
}

int PromptSignals::Received() const {
  return caught;
}

void PromptSignals::ThrowIfReceived() {
  // A signal can come together with input: ppoll then reports the input and
  // leaves the signal pending. Letting the signals through for a moment
  // records it here instead of letting it strike after the prompt.
  sigset_t blocked;
  sigprocmask(SIG_SETMASK, &previousMask, &blocked);
  sigprocmask(SIG_SETMASK, &blocked, nullptr);
  if (caught != 0) throw base::ExitRequest(128 + caught);
}

}  // namespace zorvit::terminal
