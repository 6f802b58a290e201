/*
 * Keeps one level's parsed flag values beside copies of its flag records, and the context that
 * offers them together with positional arguments and the parent level. FlagSet starts each value
 * at its flag's defaults and writes the text default through any destination at construction, so a
 * destination holds the default even when the flag is never given. Every getter finds its flag by
 * a linear name search and answers false, "" or 0 when the name is unknown or belongs to a flag of
 * another kind.
 */
#include "cli/context.h"

namespace zorvit::cli {

FlagSet::FlagSet(const std::vector<Flag>& flags) : flags_(flags), values_(flags.size()) {
  for (std::size_t i = 0; i < flags_.size(); ++i) {
    values_[i].text = flags_[i].textDefault;
    values_[i].number = flags_[i].numberDefault;
    if (flags_[i].destination != nullptr) *flags_[i].destination = flags_[i].textDefault;
  }
}

int FlagSet::Find(std::string_view name) const {
  for (std::size_t i = 0; i < flags_.size(); ++i) {
    for (const std::string& candidate : flags_[i].Names()) {
      if (candidate == name) return static_cast<int>(i);
    }
  }
  return -1;
}

void FlagSet::Set(int index, const std::string& name, std::string text, std::int64_t number,
                  bool on) {
  Value& value = values_[index];
  // Only text flags collect repeats; switch and number flags keep just the last value.
  if (flags_[index].kind == FlagKind::kText) value.texts.push_back(text);
  value.text = std::move(text);
  value.number = number;
  value.on = on;
  bool known = false;
  // A name is recorded once however often it is given, so the size of seen counts distinct names,
  // which the parser uses to detect two forms of one flag.
  for (const std::string& seen : value.seen) known = known || seen == name;
  if (!known) value.seen.push_back(name);
  if (flags_[index].destination != nullptr) *flags_[index].destination = value.text;
}

bool FlagSet::Bool(std::string_view name) const {
  int index = Find(name);
  return index >= 0 && flags_[index].kind == FlagKind::kSwitch && values_[index].on;
}

std::string FlagSet::String(std::string_view name) const {
  int index = Find(name);
  return index >= 0 && flags_[index].kind == FlagKind::kText ? values_[index].text : "";
}

std::vector<std::string> FlagSet::Strings(std::string_view name) const {
  int index = Find(name);
  if (index < 0 || flags_[index].kind != FlagKind::kText) return {};
  return values_[index].texts;
}

std::int64_t FlagSet::Int(std::string_view name) const {
  int index = Find(name);
  return index >= 0 && flags_[index].kind == FlagKind::kNumber ? values_[index].number : 0;
}

bool FlagSet::IsSet(std::string_view name) const {
  int index = Find(name);
  return index >= 0 && !values_[index].seen.empty();
}

Context::Context(const App& app, FlagSet flags, std::vector<std::string> args, Context* parent,
                 bool completionRequested)
    : app_(app),
      flags_(std::move(flags)),
      args_(std::move(args)),
      parent_(parent),
      completionRequested_(completionRequested) {}

std::string Context::Arg(std::size_t n) const {
  return n < args_.size() ? args_[n] : "";
}

std::vector<std::string> Context::Tail() const {
  // Everything after the first argument: empty for no arguments and also for exactly one.
  if (args_.empty()) return {};
  return std::vector<std::string>(args_.begin() + 1, args_.end());
}

}  // namespace zorvit::cli
