#pragma once
// A shell runner for tests of the layers above it: it runs nothing, records
// every command of every run (program, arguments, SetEnv variables, whether
// interactive, the Echo input, how it was run) and answers each run from a
// handler or, without one, from a queue of scripted results. A run nobody
// scripted fails the test. Install it with
//   auto fake = std::make_unique<FakeShell>();
//   FakeShell& sh = *fake;
//   base::ScopedReplace<shell::Shell> replace(global::Sh, std::move(fake));

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/strings.h"
#include "shell/decode.h"
#include "shell/shell.h"

namespace zorvit::fakes {

class FakeShell : public shell::Shell, public std::enable_shared_from_this<FakeShell> {
 public:
  enum class Mode { kRun, kOutput, kUnmarshal };

  // One command as it was run.
  struct Call {
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;  // SetEnv variables in force when it was added
    bool interactive = false;
    std::optional<std::string> input;  // the Echo text, if any
    Mode mode = Mode::kRun;
    std::size_t run = 0;  // which run (pipeline) it was part of, counting from 0

    // Program and arguments joined with spaces, for readable assertions.
    std::string Line() const {
      std::vector<std::string> words{program};
      words.insert(words.end(), args.begin(), args.end());
      return base::Join(words, " ");
    }
  };

  // What a run gives back: the captured output, or an error.
  struct Result {
    std::string output;
    std::optional<std::string> error;
  };
  // Decides a run's result from its last command.
  using Handler = std::function<Result(const Call& last)>;

  FakeShell() : log_(std::make_shared<Log>()) {}

  // Every command run, in order.
  const std::vector<Call>& commands() const { return log_->commands; }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const Call& command : log_->commands) lines.push_back(command.Line());
    return lines;
  }
  // Queues the result of a later run (used when no handler is set).
  void Push(Result result) { log_->results.push_back(std::move(result)); }
  void PushOutput(std::string output) { Push({std::move(output), std::nullopt}); }
  void PushError(std::string error) { Push({std::string(), std::move(error)}); }
  void SetHandler(Handler handler) { log_->handler = std::move(handler); }

  std::shared_ptr<Shell> New() override { return fresh(false); }
  std::shared_ptr<Shell> Interactive() override { return fresh(true); }

  std::shared_ptr<Shell> Command(const std::string& program,
                                 const std::vector<std::string>& args) override {
    if (!prepared_) return New()->Command(program, args);
    if (prepared_->started) {
      prepared_->commands.clear();
      prepared_->started = false;
    }
    prepared_->commands.push_back({program, args, prepared_->env});
    return shared_from_this();
  }

  std::shared_ptr<Shell> SetEnv(const std::string& name, const std::string& value) override {
    if (!prepared_) return New()->SetEnv(name, value);
    prepared_->env[name] = value;
    return shared_from_this();
  }

  std::shared_ptr<Shell> Echo(const std::string& text) override {
    if (!prepared_) return New()->Echo(text);
    prepared_->input = text;
    return shared_from_this();
  }

  base::Status Run() override {
    if (!prepared_) return base::Ok();
    Result result = Execute(Mode::kRun);
    if (result.error) return base::Error{*result.error};
    return base::Ok();
  }

  base::Result<std::string> Output() override {
    if (!prepared_) return std::string();
    Result result = Execute(Mode::kOutput);
    if (result.error) return base::Error{*result.error};
    return result.output;
  }

  base::Status Unmarshal(nlohmann::json& target) override {
    if (!prepared_) return base::Ok();
    Result result = Execute(Mode::kUnmarshal);
    if (result.error) return base::Error{*result.error};
    return shell::DecodeFirstJson(result.output, target);
  }

 private:
  struct Log {
    std::vector<Call> commands;
    std::deque<Result> results;
    Handler handler;
    std::size_t runs = 0;
  };
  struct Pending {
    std::string program;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
  };
  struct Prepared {
    std::vector<Pending> commands;
    std::map<std::string, std::string> env;
    bool interactive = false;
    std::optional<std::string> input;
    bool started = false;
  };

 public:
  // A chain's state; made by New and Interactive (public for make_shared).
  FakeShell(std::shared_ptr<Log> log, bool interactive)
      : log_(std::move(log)), prepared_(std::make_unique<Prepared>()) {
    prepared_->interactive = interactive;
  }

 private:
  std::shared_ptr<Shell> fresh(bool interactive) {
    return std::make_shared<FakeShell>(log_, interactive);
  }

  Result Execute(Mode mode) {
    prepared_->started = true;
    if (prepared_->commands.empty()) return {};
    std::size_t run = log_->runs++;
    for (const Pending& pending : prepared_->commands) {
      log_->commands.push_back({pending.program, pending.args, pending.env, prepared_->interactive,
                                prepared_->input, mode, run});
    }
    Call last = log_->commands.back();  // a handler may run further commands
    if (log_->handler) return log_->handler(last);
    if (!log_->results.empty()) {
      Result result = std::move(log_->results.front());
      log_->results.pop_front();
      return result;
    }
    ADD_FAILURE() << "FakeShell: nothing scripted for \"" << last.Line() << "\"";
    return {std::string(), "FakeShell: nothing scripted"};
  }

  std::shared_ptr<Log> log_;
  std::unique_ptr<Prepared> prepared_;
};

}  // namespace zorvit::fakes
