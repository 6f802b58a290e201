#include "base/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/format.h"

namespace zorvit::base {
namespace {

base::Error systemError(const char* what, const std::string& path) {
  return base::Error{base::Sprintf("%s %s: %s", what, path, std::strerror(errno))};
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all of `content` to `fd`; false (errno set) when a write fails.
bool writeAll(int fd, const std::string& content) {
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

base::Status WriteWholeFile(const std::string& path, const std::string& content) {
  std::filesystem::path target(path);
  std::string pattern =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');
  // mkstemp makes the file owner-only (0600) whatever the umask.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return systemError("cannot create a file beside", path);
  if (!writeAll(fd, content)) {
    base::Error error = systemError("cannot write", temp.data());
    ::close(fd);
    ::unlink(temp.data());
    return error;
  }
  if (::close(fd) != 0 || ::rename(temp.data(), path.c_str()) != 0) {
    base::Error error = systemError("cannot write", path);
    ::unlink(temp.data());
    return error;
  }
  return std::nullopt;
}

TemporaryFile::TemporaryFile(const std::string& content) {
  const char* dir = std::getenv("TMPDIR");
  std::string pattern =
      std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zorvit-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    status_ = systemError("cannot create a temporary file in", pattern);
    return;
  }
  if (!writeAll(fd, content)) {
    status_ = systemError("cannot write", name.data());
    ::close(fd);
    ::unlink(name.data());
    return;
  }
  if (::close(fd) != 0) {
    status_ = systemError("cannot write", name.data());
    ::unlink(name.data());
    return;
  }
  path_ = name.data();
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

base::Status MakeDirs(const std::string& path) {
  if (path.empty() || isDirectory(path)) return std::nullopt;
  std::string prefix;
  for (const auto& part : std::filesystem::path(path)) {
    prefix = prefix.empty() ? part.string() : (std::filesystem::path(prefix) / part).string();
    if (part == "/" || part.empty()) continue;
    if (::mkdir(prefix.c_str(), 0700) != 0 && !(errno == EEXIST && isDirectory(prefix))) {
      return systemError("cannot create directory", prefix);
    }
  }
  return std::nullopt;
}

void RemoveAll(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

}  // namespace zorvit::base
