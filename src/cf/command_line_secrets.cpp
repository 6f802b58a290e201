#include "cf/command_line_secrets.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "trace/command_line.h"

namespace zorvit::cf {
namespace {

// Flags whose value is a password, on any command ("-p" is also the
// credentials of create-user-provided-service; push's path loses nothing
// worth tracing when hidden).
constexpr std::array<std::string_view, 3> kSecretFlags = {"p", "password", "sso-passcode"};

// A command with a password among its arguments.
struct PositionalSecret {
  std::string_view name;
  std::string_view alias;
  // Its flag that takes a value, which is no argument; none when empty.
  std::string_view valueFlag;
  // The argument (counted from 0) that holds the password.
  std::size_t argument;
  // The argument whose name must look secret for it to count (set-env's
  // NAME), when there is one.
  std::optional<std::size_t> namedBy;
};

constexpr std::array<PositionalSecret, 5> kPositionalSecrets = {{
    {"auth", "", "origin", 1, std::nullopt},
    {"create-user", "", "origin", 1, std::nullopt},
    {"create-service-broker", "csb", "", 2, std::nullopt},
    {"update-service-broker", "", "", 2, std::nullopt},
    {"set-env", "se", "", 2, 1},
}};

bool IsSecretFlag(std::string_view name) {
  return std::find(kSecretFlags.begin(), kSecretFlags.end(), name) != kSecretFlags.end();
}

const PositionalSecret* PositionalSecretOf(std::string_view command) {
  for (const PositionalSecret& known : kPositionalSecrets) {
    if (command == known.name || (!known.alias.empty() && command == known.alias)) return &known;
  }
  return nullptr;
}

}  // namespace

void HideCommandLineSecrets(std::vector<std::string>& words, trace::HiddenValues& hidden) {
  if (words.size() < 2) return;
  const PositionalSecret* positional = PositionalSecretOf(words[1]);
  std::vector<std::size_t> arguments;
  bool flagsEnded = false;
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (flagsEnded || word.size() < 2 || word[0] != '-') {
      arguments.push_back(i);
      continue;
    }
    if (word == "--") {
      flagsEnded = true;
      continue;
    }
    std::size_t dashes = word[1] == '-' ? 2 : 1;
    std::size_t equals = word.find('=', dashes);
    std::string_view name = std::string_view(word).substr(
        dashes, equals == std::string::npos ? std::string::npos : equals - dashes);
    if (equals != std::string::npos) {
      if (IsSecretFlag(name)) trace::HideWordFrom(words[i], equals + 1, hidden);
    } else if (IsSecretFlag(name)) {
      if (i + 1 < words.size()) trace::HideWordFrom(words[++i], 0, hidden);
    } else if (dashes == 1 && IsSecretFlag(name.substr(0, 1))) {
      trace::HideWordFrom(words[i], 2, hidden);  // "-pSECRET": the value joined to its flag
    } else if (positional != nullptr && !positional->valueFlag.empty() &&
               name == positional->valueFlag) {
      ++i;  // "--origin ldap": the flag's value is no argument
    }
  }
  if (positional == nullptr || arguments.size() <= positional->argument) return;
  if (positional->namedBy && !trace::IsSecretName(words[arguments[*positional->namedBy]])) return;
  trace::HideWordFrom(words[arguments[positional->argument]], 0, hidden);
}

}  // namespace zorvit::cf
