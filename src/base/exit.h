#pragma once
// The two ways a run ends early. Both unwind the stack, so the clean-up
// guards of every caller run, and `main` turns them into the exit status.

#include <stdexcept>

namespace zorvit::base {

// Raised by the UI's Failed after it has told the user why: status 1, nothing
// more is printed.
class QuietExit : public std::runtime_error {
 public:
  QuietExit() : std::runtime_error("This shouldn't print anything") {}
};

// Ends the process with `status` once the stack has unwound.
class ExitRequest {
 public:
  explicit ExitRequest(int status) : status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

}  // namespace zorvit::base
