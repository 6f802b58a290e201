#pragma once
// A file's bytes mapped read-only into memory, for large files read whole on
// every run: the pages come straight from the page cache, with no copy and
// no fresh memory to fault in.
//
// Only for files that are replaced by renaming, never truncated in place
// (a mapped page that no longer exists would end the process with SIGBUS).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvit::base {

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
