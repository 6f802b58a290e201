#pragma once
// Printers: where the UI's texts go. The tee printer writes each text to the
// terminal and a colour-free copy of it to a second stream (the bucket), so a
// caller can capture what the user was shown.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "terminal/writer.h"

namespace zorvit::terminal {

class Printer {
 public:
  virtual ~Printer() = default;

  // Prints `text` as it stands; returns the number of bytes written to the terminal.
  virtual std::size_t PrintText(std::string_view text) = 0;
  // Prints `text` and a line feed (the copy gets no line feed); returns the terminal bytes.
  virtual std::size_t PrintlnText(std::string_view text) = 0;

  // The values in their plain form, a space between two that are not texts.
  template <class... Args>
  std::size_t Print(const Args&... args) {
    return PrintText(SprintValues({base::FormatArg(args)...}));
  }
  // The format filled with the values.
  template <class... Args>
  std::size_t Printf(std::string_view format, const Args&... args) {
    return PrintText(base::Sprintf(format, args...));
  }
  // As Print, followed by a line feed on the terminal.
  template <class... Args>
  std::size_t Println(const Args&... args) {
    return PrintlnText(SprintValues({base::FormatArg(args)...}));
  }

  // Plain printing of values: each in its %v form, a space between two
  // neighbours when neither is a text.
  static std::string SprintValues(const std::vector<base::FormatArg>& values);
};

class TeePrinter : public Printer {
 public:
  // Prints to `terminal`; the copy is discarded until a bucket is set.
  explicit TeePrinter(Writer& terminal);

  std::size_t PrintText(std::string_view text) override;
  std::size_t PrintlnText(std::string_view text) override;

  // Sets the stream that receives the colour-free copy; nullptr discards it.
  void SetOutputBucket(Writer* bucket);
  // With `disable` set nothing reaches the terminal; the copy goes on.
  void DisableTerminalOutput(bool disable);

 private:
  std::size_t Emit(std::string_view text, bool lineFeed);

  bool disableTerminalOutput_ = false;
  Writer* outputBucket_;
  Writer& stdout_;
};

}  // namespace zorvit::terminal
