#pragma once
// What the fuzz targets share: the input as text, a shell runner that starts
// no process, and a scratch directory of the fuzzing process for the readers
// that take a path. Nothing here reaches the user's HOME.

#include <sanitizer/common_interface_defs.h>
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/result.h"
#include "shell/decode.h"
#include "shell/shell.h"

namespace zorvit::fuzz {

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// `text` cut at every `separator`; an empty text gives one empty piece.
inline std::vector<std::string> Pieces(std::string_view text, char separator) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == separator) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// Stops the run with a report the fuzzer keeps, for a property that does not
// hold. The line goes where sanitizer reports go, which stays open when the
// runs' own standard error is closed (-close_fd_mask=2).
[[noreturn]] inline void Violated(const char* what) {
  __sanitizer_report_error_summary((std::string("property violated: ") + what).c_str());
  std::abort();
}

// A shell runner that runs nothing: every run is answered by `answer` from the
// last command's program and arguments. A program other than cf is a finding:
// no reader under test may start one.
class FuzzShell : public shell::Shell, public std::enable_shared_from_this<FuzzShell> {
 public:
  using Answer = std::function<base::Result<std::string>(const std::vector<std::string>& args)>;

  explicit FuzzShell(Answer answer) : answer_(std::make_shared<Answer>(std::move(answer))) {}
  FuzzShell(std::shared_ptr<Answer> answer, bool prepared)
      : answer_(std::move(answer)), prepared_(prepared) {}

  std::shared_ptr<Shell> New() override { return std::make_shared<FuzzShell>(answer_, true); }
  std::shared_ptr<Shell> Interactive() override { return New(); }

  std::shared_ptr<Shell> Command(const std::string& program,
                                 const std::vector<std::string>& args) override {
    if (!prepared_) return New()->Command(program, args);
    if (program != "cf") Violated("a program other than cf was to be started");
    args_ = args;
    return shared_from_this();
  }
  std::shared_ptr<Shell> SetEnv(const std::string& name, const std::string& value) override {
    if (!prepared_) return New()->SetEnv(name, value);
    return shared_from_this();
  }
  std::shared_ptr<Shell> Echo(const std::string& text) override {
    if (!prepared_) return New()->Echo(text);
    return shared_from_this();
  }

  base::Status Run() override {
    auto output = Output();
    if (!output) return base::Error{output.error()};
    return base::Ok();
  }
  base::Result<std::string> Output() override {
    if (!prepared_) return std::string();
    return (*answer_)(args_);
  }
  base::Status Unmarshal(nlohmann::json& target) override {
    auto output = Output();
    if (!output) return base::Error{output.error()};
    return shell::DecodeFirstJson(*output, target);
  }

 private:
  std::shared_ptr<Answer> answer_;
  bool prepared_ = false;
  std::vector<std::string> args_;
};

// A directory of this fuzzing process under the temporary directory, made on
// first use and removed at exit.
inline const std::filesystem::path& ScratchDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::filesystem::path* dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvit-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Violated("no scratch directory can be made");
    auto* made = new std::filesystem::path(pattern);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchDir(), ignored);
    });
    return made;
  }();
  return *dir;
}

// Puts `content` at `path` below the scratch directory (parents made); returns the full path.
inline std::string WriteScratchFile(const std::string& path, std::string_view content) {
  std::filesystem::path full = ScratchDir() / path;
  std::filesystem::create_directories(full.parent_path());
  if (!base::WriteWholeFile(full.string(), std::string(content)).ok()) {
    Violated("a scratch file cannot be written");
  }
  return full.string();
}

}  // namespace zorvit::fuzz
