#pragma once
// Interruptions while a prompt has changed the terminal (echo off for a
// password): SIGINT, SIGTERM and SIGHUP are caught instead of ending the
// process at once, so the prompt can put the terminal back before the run
// ends with 128 + the signal's number.
//
//   PromptSignals signals;                  // the three signals are now caught
//   while (signals.WaitReadable(fd)) ...read a byte...
//   ...restore the terminal...
//   signals.ThrowIfReceived();

namespace zorvit::terminal {

class PromptSignals {
 public:
  PromptSignals();
  ~PromptSignals();
  PromptSignals(const PromptSignals&) = delete;
  PromptSignals& operator=(const PromptSignals&) = delete;

  // Waits until `fd` has input (or has ended or failed); false when one of
  // the signals came first. A signal cannot slip in unnoticed between the
  // check and the wait: the signals stay blocked except during the wait.
  bool WaitReadable(int fd);
  // The first signal caught while alive; 0 for none.
  int Received() const;
  // Throws base::ExitRequest(128 + signal) when a signal was caught, also
  // one still pending.
  void ThrowIfReceived();
};

}  // namespace zorvit::terminal
