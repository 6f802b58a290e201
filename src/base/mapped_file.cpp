#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace zorvit::base {

std::optional<MappedFile> MappedFile::Open(const std::string& path) {
  // Non-blocking, so that a pipe put where a file belongs cannot stall the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat status {};
  std::optional<MappedFile> mapped;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    auto size = static_cast<std::size_t>(status.st_size);
    if (size == 0) {
      mapped.emplace(MappedFile(nullptr, 0));
    } else {
      // Populated at once: one call maps every page instead of one fault each.
      void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (data != MAP_FAILED) mapped.emplace(MappedFile(data, size));
    }
  }
  ::close(fd);
  return mapped;
}

MappedFile::MappedFile(MappedFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}

}  // namespace zorvit::base
