#pragma once
// Whole-file reads and writes. A file is written to a
// temporary file beside it and renamed into place, so a reader in another
// process sees the old content or the new one, never half of it.

#include <optional>
#include <string>

#include "base/result.h"

namespace zorvit::base {

// The file's bytes, or the operating system's reason ("No such file or directory").
base::Result<std::string> ReadFile(const std::string& path);

// The file's bytes, or nothing when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file's content with `content` (owner-only 0600).
base::Status WriteWholeFile(const std::string& path, const std::string& content);

// A file in the temporary directory (TMPDIR, else /tmp), owner-only, holding
// the given bytes; removed when the value goes. Used to hand a child process
// data that must not appear on its command line.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& content);
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // None when the file was made, else why not (path() is then empty).
  const base::Status& status() const { return status_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  base::Status status_;
};

// Creates `path` and its missing parents, each owner-only (0700).
base::Status MakeDirs(const std::string& path);

// Removes the file or the directory tree at `path`; a missing one is no error.
void RemoveAll(const std::string& path);

}  // namespace zorvit::base
