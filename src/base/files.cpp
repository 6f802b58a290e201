#include "base/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/format.h"

namespace zorvit::base {
namespace {

FileStamp StampFrom(const struct stat& status) {
  return {
      static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
      static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec};
}

base::Error SystemError(const char* what, const std::string& path) {
  return base::Error{base::Sprintf("%s %s: %s", what, path, std::strerror(errno))};
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all of `content` to `fd`; false (errno set) when a write fails.
bool WriteAll(int fd, const std::string& content) {
  std::size_t written = 0;
  while (written < content.size()) {
    ssize_t count = ::write(fd, content.data() + written, content.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    written += static_cast<std::size_t>(count);
  }
  return true;
}

}  // namespace

base::Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return base::Error{std::strerror(errno)};
  std::string content;
  char buffer[8192];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      int error = errno;
      ::close(fd);
      return base::Error{std::strerror(error)};
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(fd);
  return content;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  base::Result<std::string> content = ReadFile(path);
  if (!content) return std::nullopt;
  return std::move(*content);
}

namespace {

// Writes `content` to a file that has no name yet (O_TMPFILE) and names it
// `temp` once it is complete: a process killed while writing leaves nothing
// behind. False, with errno, when the file system offers no such files or a
// step fails (nothing is left then either).
bool WriteUnnamed(const std::string& directory, const std::string& temp,
                  const std::string& content) {
  int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  bool named = WriteAll(fd, content) &&
               ::linkat(AT_FDCWD, self, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0;
  int error = errno;
  if (::close(fd) != 0 && named) {
    error = errno;
    ::unlink(temp.c_str());
    named = false;
  }
  errno = error;
  return named;
}

// Writes `content` to a new file named after `pattern` (mkstemp's "XXXXXX"
// filled in); false, with errno, when that fails (the file is removed again).
bool WriteNamed(std::vector<char>& pattern, const std::string& content) {
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  bool written = WriteAll(fd, content);
  int error = errno;
  if (::close(fd) != 0 && written) {
    error = errno;
    written = false;
  }
  if (!written) ::unlink(pattern.data());
  errno = error;
  return written;
}

}  // namespace

base::Status WriteWholeFile(const std::string& path, const std::string& content) {
  std::filesystem::path target(path);
  std::string directory = target.parent_path().empty() ? "." : target.parent_path().string();
  std::string prefix = (target.parent_path() / ("." + target.filename().string() + ".")).string();
  static unsigned counter = 0;
  std::string temp = prefix + std::to_string(::getpid()) + "-" + std::to_string(++counter);
  if (!WriteUnnamed(directory, temp, content)) {
    // Without unnamed files (or /proc), an ordinary temporary file beside the target.
    std::string pattern = prefix + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp makes the file owner-only (0600) whatever the umask.
    if (!WriteNamed(name, content)) return SystemError("cannot write", path);
    temp = name.data();
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    base::Error error = SystemError("cannot write", path);
    ::unlink(temp.c_str());
    return error;
  }
  return base::Ok();
}

TemporaryFile::TemporaryFile(const std::string& content) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zorvit-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!WriteNamed(name, content)) {
    status_ = SystemError("cannot write a temporary file in", pattern);
    return;
  }
  path_ = name.data();
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

base::Status MakeDirs(const std::string& path) {
  if (path.empty() || IsDirectory(path)) return base::Ok();
  std::string prefix;
  for (const auto& part : std::filesystem::path(path)) {
    prefix = prefix.empty() ? part.string() : (std::filesystem::path(prefix) / part).string();
    if (part == "/" || part.empty()) continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && !(errno == EEXIST && IsDirectory(prefix))) {
      return SystemError("cannot create directory", prefix);
    }
  }
  return base::Ok();
}

void RemoveAll(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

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
