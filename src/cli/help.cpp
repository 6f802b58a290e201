/*
 * Formats flag and command rows for help text and aligns tab-separated rows into columns. FlagLine
 * and CommandLine each put one tab between the names and the usage. AlignColumns later replaces
 * that tab with padding sized over each block of adjacent tabbed lines. Width counts UTF-8 code
 * points rather than bytes, so a multibyte name is padded by its character count.
 */
#include "cli/help.h"

#include "base/format.h"
#include "base/strings.h"

namespace zorvit::cli {
namespace {

// The placeholder is the word in backticks; the usage shows it without them.
std::pair<std::string, std::string> Placeholder(const Flag& flag) {
  std::string usage = flag.usage;
  auto open = usage.find('`');
  if (open != std::string::npos) {
    auto close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string word = usage.substr(open + 1, close - open - 1);
      // Only the first backtick pair counts: "The admin client `SECRET`" gives placeholder
      // "SECRET" and usage "The admin client SECRET"; an unmatched backtick leaves the usage as it
      // is.
      return {word, usage.substr(0, open) + word + usage.substr(close + 1)};
    }
  }
  return {flag.kind == FlagKind::kSwitch ? "" : "value", usage};
}

std::size_t Width(const std::string& text) {
  std::size_t count = 0;
  // Continuation bytes of the form 10xxxxxx are skipped, so a two-byte "é" counts as one column.
  for (unsigned char c : text) count += (c & 0xC0) != 0x80;
  return count;
}

}  // namespace

std::string FlagLine(const Flag& flag) {
  auto [placeholder, usage] = Placeholder(flag);
  std::vector<std::string> forms;
  for (const std::string& name : flag.Names()) {
    // One-letter names get a single dash, longer names two.
    std::string form = (name.size() == 1 ? "-" : "--") + name;
    if (!placeholder.empty()) form += " " + placeholder;
    forms.push_back(form);
  }
  std::string line = base::Join(forms, ", ") + "\t" + usage;
  if (flag.kind == FlagKind::kNumber) {
    line += base::Sprintf(" (default: %v)", flag.numberDefault);
  } else if (flag.kind == FlagKind::kText && !flag.textDefault.empty()) {
    line += base::Sprintf(" (default: %q)", flag.textDefault);
  }
  // When the usage is empty and there is no default, this trim removes the trailing tab.
  return base::TrimSpace(line);
}

std::string CommandLine(const Command& command) {
  std::string names = command.name;
  if (!command.shortName.empty()) names += ", " + command.shortName;
  return "     " + names + "\t" + command.usage;
}

std::string AlignColumns(const std::string& text) {
  std::vector<std::string> lines = base::Split(text, "\n");
  std::string out;
  for (std::size_t i = 0; i < lines.size();) {
    if (lines[i].find('\t') == std::string::npos) {
      out += lines[i];
      if (++i < lines.size()) out += "\n";
      continue;
    }
    std::size_t end = i, widest = 0;
    while (end < lines.size() && lines[end].find('\t') != std::string::npos) {
      widest = std::max(widest, Width(lines[end].substr(0, lines[end].find('\t'))));
      ++end;
    }
    for (; i < end; ++i) {
      std::size_t tab = lines[i].find('\t');
      std::string before = lines[i].substr(0, tab);
      // With a widest part of 12, a 5-wide part gets 12 + 2 − 5 = 9 spaces, leaving two blanks
      // after the longest.
      out += before + std::string(widest + 2 - Width(before), ' ') + lines[i].substr(tab + 1);
      if (i + 1 < lines.size()) out += "\n";
    }
  }
  return out;
}

}  // namespace zorvit::cli
