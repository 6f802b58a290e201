#include "trace/command_line.h"

#include <map>
#include <utility>

namespace zorvit::trace {
namespace {

std::map<std::string, OwnSecrets, std::less<>>& Declared() {
  static std::map<std::string, OwnSecrets, std::less<>> rules;
  return rules;
}

}  // namespace

void DeclareOwnSecrets(std::string program, OwnSecrets rule) {
  Declared()[std::move(program)] = rule;
}

std::vector<std::string> MaskCommandLine(std::vector<std::string> words, HiddenValues* hidden) {
  if (words.empty()) return words;
  HiddenValues found;
  std::string_view program = words[0];
  if (auto slash = program.rfind('/'); slash != std::string_view::npos) {
    program.remove_prefix(slash + 1);
  }
  if (auto rule = Declared().find(program); rule != Declared().end()) rule->second(words, found);
  for (std::size_t i = 1; i < words.size(); ++i) words[i] = RedactText(words[i], &found);
  if (hidden != nullptr) hidden->insert(hidden->end(), found.begin(), found.end());
  return words;
}

void HideWordFrom(std::string& word, std::size_t keep, HiddenValues& hidden) {
  if (keep >= word.size() || std::string_view(word).substr(keep) == kHidden) return;
  hidden.push_back(word.substr(keep));
  word = word.substr(0, keep) + std::string(kHidden);
}

void HideFlagValues(std::vector<std::string>& words, const std::set<std::string>& names,
                    std::size_t first, std::size_t end, HiddenValues& hidden) {
  end = std::min(end, words.size());
  for (std::size_t i = first; i < end; ++i) {
    const std::string& word = words[i];
    if (word.size() < 2 || word[0] != '-') continue;
    std::size_t dashes = word[1] == '-' ? 2 : 1;
    std::size_t equals = word.find('=', dashes);
    if (!names.contains(word.substr(
            dashes, equals == std::string::npos ? std::string::npos : equals - dashes))) {
      continue;
    }
    if (equals != std::string::npos) {
      HideWordFrom(words[i], equals + 1, hidden);
    } else if (i + 1 < end) {
      HideWordFrom(words[++i], 0, hidden);
    }
  }
}

}  // namespace zorvit::trace
