#pragma once
// Byte streams the terminal layer writes to. Standard output is buffered, so
// a long answer (a completion list) leaves in a few large writes; it is
// flushed before anything else can write to the same terminal (standard
// error, a child process, a prompt waiting for input) and at exit, so output
// keeps its order. Standard error is written straight through.

#include <string>
#include <string_view>

namespace zorvit::terminal {

class Writer {
 public:
  virtual ~Writer() = default;
  // Writes all of `text`; failures are ignored.
  virtual void Write(std::string_view text) = 0;
  // Hands on what is held back, if anything.
  virtual void Flush() {}
};

// Standard output (buffered) and standard error (which flushes standard output first).
Writer& Stdout();
Writer& Stderr();

// Flushes standard output: before another writer to the same terminal starts.
void FlushStdout();

// Keeps everything written, for tests and for rendering into memory.
class StringWriter : public Writer {
 public:
  void Write(std::string_view text) override { text_ += text; }
  const std::string& text() const { return text_; }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

// Throws everything away.
class DiscardWriter : public Writer {
 public:
  void Write(std::string_view) override {}
};

}  // namespace zorvit::terminal
