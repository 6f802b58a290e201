#include "terminal/tee_printer.h"

#include <string>
#include <variant>

#include "terminal/color.h"

namespace zorvit::terminal {
namespace {

DiscardWriter discard;

bool IsText(const base::FormatArg& value) {
  return std::holds_alternative<std::string>(value.value());
}

}  // namespace

std::string Printer::SprintValues(const std::vector<base::FormatArg>& values) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0 && !IsText(values[i - 1]) && !IsText(values[i])) out += ' ';
    out += base::FormatArgs("%v", {values[i]});
  }
  return out;
}

TeePrinter::TeePrinter(Writer& terminal) : outputBucket_(&discard), stdout_(terminal) {}

std::size_t TeePrinter::PrintText(std::string_view text) {
  return Emit(text, false);
}

std::size_t TeePrinter::PrintlnText(std::string_view text) {
  return Emit(text, true);
}

void TeePrinter::SetOutputBucket(Writer* bucket) {
  outputBucket_ = bucket ? bucket : &discard;
}

void TeePrinter::DisableTerminalOutput(bool disable) {
  disableTerminalOutput_ = disable;
}

std::size_t TeePrinter::Emit(std::string_view text, bool lineFeed) {
  // Most runs have no bucket; a completion says thousands of lines.
  if (outputBucket_ != &discard) outputBucket_->Write(Decolorize(text));
  if (disableTerminalOutput_) return 0;
  stdout_.Write(text);
  if (lineFeed) stdout_.Write("\n");
  return text.size() + (lineFeed ? 1 : 0);
}

}  // namespace zorvit::terminal
