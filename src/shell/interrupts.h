#pragma once
// Interruptions (SIGINT, SIGTERM, SIGHUP) around work that must finish its
// clean-up before the process ends, such as a resource made on a server and
// deleted again.
//
//   DeferredInterrupts deferred;   // an interruption is now only recorded
//   ...run a child; deferred.ThrowIfInterrupted();...
//   { HeldInterrupts held; ...clean-up children... }   // not even they are stopped
//
// A terminal's Ctrl-C goes to the whole foreground process group, so a child
// running when it comes ends by itself; the process notices afterwards, runs
// its clean-up guards while the exception unwinds, and ends with 128 + the
// signal's number.

#include <signal.h>

namespace zorvit::shell {

// While alive, SIGINT, SIGTERM and SIGHUP are recorded instead of ending the
// process (children started meanwhile still get the default action).
class DeferredInterrupts {
 public:
  DeferredInterrupts();
  ~DeferredInterrupts();
  DeferredInterrupts(const DeferredInterrupts&) = delete;
  DeferredInterrupts& operator=(const DeferredInterrupts&) = delete;

  // The first signal recorded while any DeferredInterrupts was alive; 0 for none.
  static int Received();
  // Throws base::ExitRequest(128 + signal) when a signal was recorded.
  static void ThrowIfInterrupted();

 private:
  struct sigaction previous_[3];
};

// While alive, the three signals are blocked: they stay pending (and children
// started meanwhile inherit the block, so a Ctrl-C does not stop them either).
// When it ends, a pending signal is delivered: recorded under a
// DeferredInterrupts, else with its usual effect.
class HeldInterrupts {
 public:
  HeldInterrupts();
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace zorvit::shell
