#include "commands/helpers/completions.h"

#include "global/global.h"

namespace zorvit::commands::helpers {
namespace {

class completions : public CompletionsInterface {
 public:
  void PrintFlags(const cli::Context& context, const std::vector<cli::Flag>& flags) override {
    for (const cli::Flag& flag : flags) {
      std::vector<std::string> names = flag.Names();
      // A flag already given is not offered again, under any of its names.
      if (context.IsSet(names.front())) continue;
      for (const std::string& name : names) global::UI->Say((name.size() == 1 ? "-" : "--") + name);
    }
  }
};

}  // namespace

std::unique_ptr<CompletionsInterface> NewCompletions() {
  return std::make_unique<completions>();
}

base::ProcessValue<CompletionsInterface> Completions{&NewCompletions};

}  // namespace zorvit::commands::helpers
