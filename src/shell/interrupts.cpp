/*
 * Installs a recording handler for SIGINT, SIGTERM and SIGHUP and puts the saved actions back on
 * destruction, or blocks the same signals and restores the old mask. The recorded signal is kept
 * in one process-wide flag that is never cleared, so it outlives the guard that caught it.
 */
#include "shell/interrupts.h"

#include "base/exit.h"

namespace zorvit::shell {
namespace {

constexpr int kSignals[3] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t received = 0;

extern "C" void RecordSignal(int signal) {
  // Only the first signal is kept, so later ones do not change the exit code.
  if (received == 0) received = signal;
}

sigset_t InterruptSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : kSignals) sigaddset(&set, signal);
  return set;
}

}  // namespace

DeferredInterrupts::DeferredInterrupts() {
  struct sigaction action {};
  action.sa_handler = RecordSignal;
  sigemptyset(&action.sa_mask);
  // Restart interrupted calls: the shell runner waits for its child either way.
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
}

DeferredInterrupts::~DeferredInterrupts() {
  for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
}

int DeferredInterrupts::Received() {
  return received;
}

void DeferredInterrupts::ThrowIfInterrupted() {
  // For example, SIGINT (2) gives exit code 130.
  if (received != 0) throw base::ExitRequest(128 + received);
}

HeldInterrupts::HeldInterrupts() {
  sigset_t set = InterruptSet();
  sigprocmask(SIG_BLOCK, &set, &previous_);
}

HeldInterrupts::~HeldInterrupts() {
  sigprocmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace zorvit::shell
