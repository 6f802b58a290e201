#pragma once
// Runs child processes. A chain starts on the bare value (`New`, `Interactive`,
// or `Command`/`SetEnv`/`Echo`, which make a fresh prepared run) and ends with
// `Run`, `Output` or `Unmarshal`:
//
//   Sh->SetEnv("CF_TRACE", "false")->Command("cf", {"curl", path})->Output();
//
// Commands of one chain form a pipeline. A child inherits the environment with
// PATH and the SetEnv variables overriding; its standard error is always the
// process's own.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace zorvit::shell {

class Shell {
 public:
  virtual ~Shell() = default;

  // A fresh prepared run: empty input, the process's own output.
  virtual std::shared_ptr<Shell> New() = 0;
  // The same, but the child reads the process's own standard input.
  virtual std::shared_ptr<Shell> Interactive() = 0;
  // Appends a command; SetEnv variables set before this call apply to it.
  virtual std::shared_ptr<Shell> Command(const std::string& program,
                                         const std::vector<std::string>& args) = 0;
  virtual std::shared_ptr<Shell> SetEnv(const std::string& name, const std::string& value) = 0;
  // Makes `text` the first command's standard input.
  virtual std::shared_ptr<Shell> Echo(const std::string& text) = 0;

  // Runs and waits; an error when a program cannot be started or the last one
  // exits non-zero. Nothing runs (and no error) without a prepared run.
  virtual base::Status Run() = 0;
  // Runs with standard output captured; returns the captured bytes.
  virtual base::Result<std::string> Output() = 0;
  // Runs with standard output captured and decodes its first JSON value.
  virtual base::Status Unmarshal(nlohmann::json& target) = 0;
};

// A shell without a prepared run (the process-wide `Sh`). When a run cannot
// find a program of `missingProgramHints` on PATH, the program's hint (how to
// get it) is written on standard error, once for this shell and every run made
// from it; the run still fails as it would without a hint.
std::unique_ptr<Shell> NewGoShell(std::map<std::string, std::string> missingProgramHints = {});

}  // namespace zorvit::shell
