#pragma once
// The trace entry of one run of the shell runner: its command lines with
// secret arguments hidden, how it ended, and what it printed when that was
// captured.

#include <optional>
#include <string>
#include <vector>

#include "shell/pipeline.h"
#include "trace/trace.h"

namespace zorvit::shell {

class RunTrace {
 public:
  // Begins the entry when the trace is on; nothing otherwise.
  explicit RunTrace(const std::vector<CommandSpec>& commands);
  // Completes and writes the entry; `capture` is the captured output, if any.
  void Finish(const PipelineOutcome& outcome, const std::string* capture);

 private:
  std::optional<trace::Entry> entry_;
};

}  // namespace zorvit::shell
