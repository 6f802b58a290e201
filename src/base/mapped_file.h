#pragma once
// A file's bytes mapped read-only into memory, for large files read whole on
// every run: the pages come straight from the page cache, with no copy and
// no fresh memory to fault in.
//
// Only for files that are replaced by renaming, never truncated in place
// (a mapped page that no longer exists would end the process with SIGBUS).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvit::base {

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

 private:
  MappedFile(void* data, std::size_t size) : data_(data), size_(size) {}

  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zorvit::base
