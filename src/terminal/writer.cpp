#include "terminal/writer.h"

#include <unistd.h>
#include <cerrno>

namespace zorvit::terminal {
namespace {

class FdWriter : public Writer {
 public:
  explicit FdWriter(int fd) : fd_(fd) {}
  void Write(std::string_view text) override {
    while (!text.empty()) {
      ssize_t written = ::write(fd_, text.data(), text.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return;
      }
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

 private:
  int fd_;
};

}  // namespace

Writer& Stdout() {
  static FdWriter writer(STDOUT_FILENO);
  return writer;
}

Writer& Stderr() {
  static FdWriter writer(STDERR_FILENO);
  return writer;
}

}  // namespace zorvit::terminal
