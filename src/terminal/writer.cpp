#include "terminal/writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace zorvit::terminal {
namespace {

void WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

class BufferedStdout : public Writer {
 public:
  // Large enough for a completion answer of thousands of names in one write.
  static constexpr std::size_t kLimit = std::size_t{64} * 1024;

  void Write(std::string_view text) override {
    // A text as large as the buffer (a whole completion answer) goes straight
    // out after what is held, rather than through a copy.
    if (text.size() >= kLimit) {
      Flush();
      WriteAll(STDOUT_FILENO, text);
      return;
    }
    buffer_ += text;
    if (buffer_.size() >= kLimit) Flush();
  }

  void Flush() override {
    // Cleared first: a failed write is not retried at every later flush.
    std::string pending;
    pending.swap(buffer_);
    WriteAll(STDOUT_FILENO, pending);
  }

 private:
  std::string buffer_;
};

class StderrWriter : public Writer {
 public:
  void Write(std::string_view text) override {
    FlushStdout();
    WriteAll(STDERR_FILENO, text);
  }
};

BufferedStdout& StdoutWriter() {
  // Never destroyed, so a write from another object's destructor at exit still
  // works; flushed by std::exit, whichever way the process gets there.
  static BufferedStdout* writer = [] {
    auto* made = new BufferedStdout;
    std::atexit(FlushStdout);
    return made;
  }();
  return *writer;
}

}  // namespace

Writer& Stdout() {
  return StdoutWriter();
}

Writer& Stderr() {
  static StderrWriter writer;
  return writer;
}

void FlushStdout() {
  StdoutWriter().Flush();
}

}  // namespace zorvit::terminal
