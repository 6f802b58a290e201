#pragma once
// Files read and written whole. A file is written to a temporary file beside
// it and renamed into place, so a reader in another process sees the old
// content or the new one, never half of it; and since a file is never
// truncated in place, a large one can be mapped instead of copied.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Which file a path led to, and when that file was last changed: a file
// replaced by renaming gets another stamp.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Nanoseconds since 1970.
  std::int64_t modified = 0;

  bool SameFile(const FileStamp& other) const {
    return device == other.device && inode == other.inode;
  }
};

// The stamp of the file at `path` now; nothing when there is none.
std::optional<FileStamp> StampOf(const std::string& path);
// The stamp of the file open on `fd`; nothing when it cannot be read.
std::optional<FileStamp> StampOfDescriptor(int fd);

// A file's bytes mapped read-only into memory, for large files read whole on
// every run: the pages come straight from the page cache, with no copy and
// no fresh memory to fault in. Only for files that are replaced by renaming,
// never truncated in place (a mapped page that no longer exists would end the
// process with SIGBUS).
class MappedFile {
 public:
  // The file's content; nothing when it cannot be opened, is not a regular
  // file or cannot be mapped.
  static std::optional<MappedFile> Open(const std::string& path);

  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  std::string_view Text() const { return {static_cast<const char*>(data_), size_}; }
  // The file as it was opened.
  const FileStamp& Stamp() const { return stamp_; }

 private:
  MappedFile(void* data, std::size_t size, FileStamp stamp)
      : data_(data), size_(size), stamp_(stamp) {}

  void* data_ = nullptr;
  std::size_t size_ = 0;
  FileStamp stamp_;
};

}  // namespace zorvit::base
