/*
 * Builds pipelines of child processes through chained calls on shell values. A bare shell holds no
 * prepared run, so each building call on it forwards to a fresh shell that owns one. Commands,
 * environment and input collect in that run until Run, Output or Unmarshal executes it through
 * RunPipeline, wrapped in a trace entry. A hint for a program missing from PATH is then given
 * through a hints object shared by every shell of the family.
 */
#include "shell/shell.h"

#include <unistd.h>

#include <climits>
#include <map>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/strings.h"
#include "shell/decode.h"
#include "shell/pipeline.h"
#include "shell/run_trace.h"
#include "terminal/writer.h"

// The process environment, read again each time a command is added.
extern char** environ;

namespace zorvit::shell {
namespace {

// What a chain builds before it runs.
struct PreparedRun {
  std::vector<CommandSpec> commands;
  std::map<std::string, std::string>
      environment;  // PATH as it was when the run was made, plus SetEnv
  PipelineInput input;
  // Set once the run has executed; the next Command then starts a new pipeline but keeps the
  // environment and input.
  bool started = false;
};

std::unique_ptr<PreparedRun> FreshRun(PipelineInput::Kind input) {
  auto run = std::make_unique<PreparedRun>();
  // PATH is captured now, so a later change to the process's PATH does not reach this run.
  run->environment["PATH"] = base::GetEnv("PATH");
  run->input.kind = input;
  return run;
}

// The process's environment less the run's variables, then the run's variables.
std::vector<std::string> EnvironmentFor(const PreparedRun& run) {
  std::vector<std::string> env;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    bool overridden = false;
    for (const auto& [name, value] : run.environment) {
      // Matching the name plus "=" keeps a variable such as PATHX from counting as PATH.
      if (base::StartsWith(text, name + "=")) overridden = true;
    }
    if (!overridden) env.emplace_back(text);
  }
  for (const auto& [name, value] : run.environment) env.push_back(name + "=" + value);
  return env;
}

std::string WorkingDirectory() {
  char buffer[PATH_MAX];
  // Empty when getcwd fails, which Spawn takes as keeping the caller's directory.
  return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// How to get the programs a user may lack, shared by a shell and the runs
// made from it, so each hint is given once.
class MissingProgramHints {
 public:
  explicit MissingProgramHints(std::map<std::string, std::string> hints)
      : hints_(std::move(hints)) {}

  void Tell(const std::string& program) {
    auto hint = hints_.find(program);
    // The insert fails for a program already told, so each hint appears at most once per shared
    // hints object.
    if (hint == hints_.end() || !told_.insert(program).second) return;
    terminal::Stderr().Write(hint->second + "\n");
  }

 private:
  std::map<std::string, std::string> hints_;
  std::set<std::string> told_;
};

class GoShell : public Shell, public std::enable_shared_from_this<GoShell> {
 public:
  GoShell(std::shared_ptr<MissingProgramHints> hints, std::unique_ptr<PreparedRun> run)
      : hints_(std::move(hints)), run_(std::move(run)) {}

  std::shared_ptr<Shell> New() override {
    return std::make_shared<GoShell>(hints_, FreshRun(PipelineInput::Kind::kEmpty));
  }

  std::shared_ptr<Shell> Interactive() override {
    return std::make_shared<GoShell>(hints_, FreshRun(PipelineInput::Kind::kTerminal));
  }

  std::shared_ptr<Shell> Command(const std::string& program,
                                 const std::vector<std::string>& args) override {
    // The bare shell is left unchanged; the call goes to a fresh shell, and that shell is
    // returned.
    if (!run_) return New()->Command(program, args);
    if (run_->started) {
      run_->commands.clear();
      run_->started = false;
    }
    // Environment and working directory are fixed now, so a later SetEnv affects only later
    // commands.
    run_->commands.push_back({program, args, EnvironmentFor(*run_), WorkingDirectory()});
    return shared_from_this();
  }

  std::shared_ptr<Shell> SetEnv(const std::string& name, const std::string& value) override {
    if (!run_) return New()->SetEnv(name, value);
    run_->environment[name] = value;
    return shared_from_this();
  }

  std::shared_ptr<Shell> Echo(const std::string& text) override {
    if (!run_) return New()->Echo(text);
    run_->input.kind = PipelineInput::Kind::kText;
    run_->input.text = text;
    return shared_from_this();
  }

  base::Status Run() override {
    if (!run_) return base::Ok();
    return Execute(nullptr);
  }

  base::Result<std::string> Output() override {
    if (!run_) return std::string();
    std::string captured;
    // Only the error text is passed on; output captured before the failure is dropped.
    if (base::Status run = Execute(&captured); !run.ok()) return base::Error{run.error()};
    return captured;
  }

  base::Status Unmarshal(nlohmann::json& target) override {
    if (!run_) return base::Ok();
    std::string captured;
    if (base::Status run = Execute(&captured); !run.ok()) return run;
    return DecodeFirstJson(captured, target);
  }

 private:
  base::Status Execute(std::string* capture) {
    // Marked before running, so even a failed run makes the next Command start a new pipeline.
    run_->started = true;
    RunTrace trace(run_->commands);
    PipelineOutcome outcome = RunPipeline(run_->commands, run_->input, capture);
    trace.Finish(outcome, capture);
    if (!outcome.missingProgram.empty()) hints_->Tell(outcome.missingProgram);
    return outcome.status;
  }

  std::shared_ptr<MissingProgramHints> hints_;
  std::unique_ptr<PreparedRun> run_;
};

}  // namespace

std::unique_ptr<Shell> NewGoShell(std::map<std::string, std::string> missingProgramHints) {
  // This shell is owned by a unique_ptr and never reaches shared_from_this, because every call on
  // a shell without a run forwards or returns first.
  return std::make_unique<GoShell>(
      std::make_shared<MissingProgramHints>(std::move(missingProgramHints)), nullptr);
}

}  // namespace zorvit::shell
