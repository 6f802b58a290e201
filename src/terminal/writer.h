#pragma once
// Byte streams the terminal layer writes to. The standard ones write straight
// to the file descriptor (no buffering), so output keeps its order with what
// child processes print on the same terminal.

#include <string>
#include <string_view>

namespace zorvit::terminal {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `text`; failures are ignored.
  virtual void Write(std::string_view text) = 0;
};

// Standard output and standard error.
Writer& Stdout();
Writer& Stderr();

// Keeps everything written, for tests and for rendering into memory.
class StringWriter : public Writer {
 public:
  void Write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void clear() { text_.clear(); }

 private:
  std::string text_;
};

// Throws everything away.
class DiscardWriter : public Writer {
 public:
  void Write(std::string_view) override {}
};

}  // namespace zorvit::terminal
