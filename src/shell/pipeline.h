#pragma once
// Child processes for the shell runner: a pipeline of programs started with
// posix_spawn, fed and drained without deadlock, and always waited for.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace zorvit::shell {

// One program of a pipeline, its environment fixed when the command was added.
struct CommandSpec {
  std::string program;
  std::vector<std::string> args;
  std::vector<std::string> env;  // "NAME=value" entries; PATH here is the one searched
  std::string dir;               // working directory; empty keeps the caller's
};

// What the first program reads.
struct PipelineInput {
  enum class Kind { kEmpty, kText, kTerminal };
  Kind kind = Kind::kEmpty;
  std::string text;  // for kText
};

// How a pipeline ended.
struct PipelineOutcome {
  // The start error of a program that could not be started, else the last
  // program's exit-status error; none when it exited with status 0.
  base::Status status;
  // The program that was not found on PATH, when that kept the pipeline from
  // starting; empty otherwise.
  std::string missingProgram = {};
};

// Runs `commands` as a pipeline and waits for all of them. The last program's
// standard output goes to `capture` when given, else to the process's own;
// standard error is always the process's own.
PipelineOutcome RunPipeline(const std::vector<CommandSpec>& commands, const PipelineInput& input,
                            std::string* capture);

// Where `program` is found on `path` (a colon-separated list of absolute
// folders; relative entries are skipped, so the working folder never
// supplies a program). A name with a slash is taken as it stands.
std::optional<std::string> FindProgram(std::string_view program, std::string_view path);

}  // namespace zorvit::shell
