#pragma once
// Hides secrets in texts that leave the process for a person to read: the
// trace and the crash report. Everything here errs on the side of hiding: a
// text that is not what it claims to be (a cut or broken JSON body) still
// has its secrets hidden, never shown because it failed to parse.

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorvit::trace {

// What stands in place of a hidden value.
inline constexpr std::string_view kHidden = "[PRIVATE DATA HIDDEN]";

// Whether a member, field or header named `name` holds a secret: its name
// holds "token", "secret", "password", "passwd", "credentials" or "private",
// in any case.
bool IsSecretName(std::string_view name);

// JSON text with the value of every secret member, at any depth, replaced by
// the quoted kHidden; everything else kept byte for byte.
std::string RedactJson(std::string_view text);

// An application/x-www-form-urlencoded text (a body or a query) with the
// value of every secret field replaced by kHidden.
std::string RedactForm(std::string_view text);

// `text` with the password of every URL in it ("scheme://user:password@")
// replaced by kHidden.
std::string RedactUrls(std::string_view text);

// A URL with its password and the values of its secret query fields hidden.
std::string RedactUrl(std::string_view url);

// The value of header `name` as it may be shown: kHidden for the
// authorisation and cookie headers and any header with a secret name.
std::string RedactHeader(std::string_view name, std::string_view value);

// A body of `contentType` (may be empty): form fields for a form body, JSON
// members otherwise; a text that looks like a form is treated as one too.
std::string RedactBody(std::string_view contentType, std::string_view body);

// Command-line words with secret values hidden: the word after a flag named
// in `secretFlags` ("-p X", "--p X"), the value of "-p=X", and the word at
// `hiddenIndex` when it is not 0. The first word (the program) is kept.
std::vector<std::string> MaskWords(std::vector<std::string> words,
                                   const std::set<std::string>& secretFlags,
                                   std::size_t hiddenIndex = 0);

// The secrets of cf's own command line, for words handed to cf where `cfWord`
// is the index of cf's command word: the flags whose value is a password,
// and the index of the password argument of `auth` and `create-user`.
struct CfSecrets {
  std::set<std::string> flags;
  std::size_t hiddenIndex = 0;
};
CfSecrets CfSecretsOf(const std::vector<std::string>& words, std::size_t cfWord);

}  // namespace zorvit::trace
