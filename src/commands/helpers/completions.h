#pragma once
// Flag names offered for shell completion.

#include <memory>
#include <vector>

#include "base/process_value.h"
#include "cli/context.h"

namespace zorvit::commands::helpers {

class CompletionsInterface {
 public:
  virtual ~CompletionsInterface() = default;
  // Says each name of each flag not yet given ("--client-id", then "-c"), in list order.
  virtual void PrintFlags(const cli::Context& context, const std::vector<cli::Flag>& flags) = 0;
};

std::unique_ptr<CompletionsInterface> NewCompletions();

extern base::ProcessValue<CompletionsInterface> Completions;

}  // namespace zorvit::commands::helpers
