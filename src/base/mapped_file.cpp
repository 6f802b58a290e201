/*
 * Maps regular files read-only into memory and reads their stamps. Open opens the path and checks
 * with fstat that it is a regular file. It then maps the whole size and closes the descriptor,
 * which the mapping outlives. The stamp comes from that same fstat, so it describes the file that
 * was mapped even if the path is replaced later. A moved-from MappedFile holds a null pointer, so
 * only the current owner unmaps.
 */
#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zorvit::base {
namespace {

FileStamp StampFrom(const struct stat& status) {
  return {
      static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return StampFrom(status);
}

std::optional<FileStamp> StampOfDescriptor(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::nullopt;
  return StampFrom(status);
}

std::optional<MappedFile> MappedFile::Open(const std::string& path) {
  // Non-blocking, so that a pipe put where a file belongs cannot stall the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<MappedFile> mapped;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    auto size = static_cast<std::size_t>(status.st_size);
    // An empty file is not mapped, because mmap rejects a length of 0. Text() is then an empty
    // view.
    if (size == 0) {
      mapped.emplace(MappedFile(nullptr, 0, StampFrom(status)));
    } else {
      // Populated at once: one call maps every page instead of one fault each.
      void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (data != MAP_FAILED) mapped.emplace(MappedFile(data, size, StampFrom(status)));
    }
  }
  ::close(fd);
  return mapped;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      stamp_(other.stamp_) {}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace zorvit::base
