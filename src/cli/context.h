#pragma once
// The parsed state of one command level, through which steps read flags and
// positional arguments.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"

namespace zorvit::cli {

// Parsed values of one level's flags.
class FlagSet {
 public:
  explicit FlagSet(const std::vector<Flag>& flags);

  // Index of the flag that has `name`, or -1.
  int Find(std::string_view name) const;
  const std::vector<Flag>& flags() const { return flags_; }

  // Records a value given under `name` (one of the flag's names).
  void Set(int index, const std::string& name, std::string text, std::int64_t number, bool on);
  bool Bool(std::string_view name) const;
  std::string String(std::string_view name) const;
  // Every value a text flag was given, in order (String gives the last).
  std::vector<std::string> Strings(std::string_view name) const;
  std::int64_t Int(std::string_view name) const;
  bool IsSet(std::string_view name) const;
  // The names a flag was given under, in the order they were first seen.
  const std::vector<std::string>& Seen(int index) const { return values_[index].seen; }

 private:
  struct Value {
    std::string text;
    std::vector<std::string> texts;  // every text given, for a flag that may repeat
    std::int64_t number = 0;
    bool on = false;
    std::vector<std::string> seen;
  };
  std::vector<Flag> flags_;
  std::vector<Value> values_;
};

class Context {
 public:
  Context(const App& app, FlagSet flags, std::vector<std::string> args, Context* parent,
          bool completionRequested);

  const App& app() const { return app_; }
  // The command record of a leaf level; null elsewhere.
  const Command* command() const { return command_; }
  void SetCommand(const Command* command) { command_ = command; }
  Context* parent() const { return parent_; }
  bool CompletionRequested() const { return completionRequested_; }

  std::size_t NArg() const { return args_.size(); }
  // The n-th positional argument, or the empty text.
  std::string Arg(std::size_t n) const;
  std::string First() const { return Arg(0); }
  std::vector<std::string> Tail() const;
  const std::vector<std::string>& Args() const { return args_; }

  // Flag values of this level only, by any of the flag's names; false, "" or 0 when unknown.
  bool Bool(std::string_view name) const { return flags_.Bool(name); }
  std::string String(std::string_view name) const { return flags_.String(name); }
  std::vector<std::string> Strings(std::string_view name) const { return flags_.Strings(name); }
  std::int64_t Int(std::string_view name) const { return flags_.Int(name); }
  // Whether the flag was given on the command line under any of its names.
  bool IsSet(std::string_view name) const { return flags_.IsSet(name); }

 private:
  const App& app_;
  const Command* command_ = nullptr;
  FlagSet flags_;
  std::vector<std::string> args_;
  Context* parent_;
  bool completionRequested_;
};

}  // namespace zorvit::cli
