#include "trace/redact.h"

#include <array>

#include "base/strings.h"

namespace zorvit::trace {
namespace {

// The index just past the JSON string that starts at `start` (a quote), or
// the end of `text` when the string never closes.
std::size_t stringEnd(std::string_view text, std::size_t start) {
  for (std::size_t i = start + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

std::size_t skipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() &&
         (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) {
    ++at;
  }
  return at;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The name a quoted JSON key stands for, as far as matching needs it: an
// escaped letter ("pass\u0077ord") must not slip past the secret names.
std::string unquote(std::string_view quoted) {
  std::string name;
  for (std::size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      name += quoted[i];
      continue;
    }
    char escaped = quoted[++i];
    if (escaped != 'u') {
      name += escaped;
      continue;
    }
    int code = 0;
    for (int d = 0; d < 4 && i + 1 < quoted.size(); ++d) {
      int digit = hexDigit(quoted[i + 1]);
      if (digit < 0) break;
      code = code * 16 + digit;
      ++i;
    }
    name += code < 0x80 ? static_cast<char>(code) : '?';
  }
  return name;
}

// The index just past the JSON value that starts at `start`; a value cut
// short runs to the end of `text`, so the rest is hidden rather than shown.
std::size_t valueEnd(std::string_view text, std::size_t start) {
  if (start >= text.size()) return start;
  char first = text[start];
  if (first == '"') return stringEnd(text, start);
  if (first == '{' || first == '[') {
    int depth = 0;
    for (std::size_t i = start; i < text.size();) {
      char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i);
        continue;
      }
      if (c == '{' || c == '[') ++depth;
      if ((c == '}' || c == ']') && --depth == 0) return i + 1;
      ++i;
    }
    return text.size();
  }
  std::size_t end = text.find_first_of(",}] \t\r\n", start);
  return end == std::string_view::npos ? text.size() : end;
}

// "%41" -> "A", "+" -> " ": a form field's name as its sender meant it.
std::string formDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
               hexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool IsSecretName(std::string_view name) {
  static constexpr std::array<std::string_view, 6> kSecretWords = {
      "token", "secret", "password", "passwd", "credentials", "private"};
  std::string lower = base::ToLower(name);
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

std::string RedactJson(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '"') {
      out += text[at++];
      continue;
    }
    // A string followed by a colon is a member's name.
    std::size_t end = stringEnd(text, at);
    std::string_view token = text.substr(at, end - at);
    out += token;
    at = end;
    std::size_t colon = skipBlanks(text, at);
    if (colon >= text.size() || text[colon] != ':' || !IsSecretName(unquote(token))) continue;
    std::size_t value = skipBlanks(text, colon + 1);
    out += text.substr(at, value - at);
    out += '"';
    out += kHidden;
    out += '"';
    at = valueEnd(text, value);
  }
  return out;
}

std::string RedactForm(std::string_view text) {
  std::vector<std::string> fields = base::Split(text, "&");
  for (std::string& field : fields) {
    auto equals = field.find('=');
    if (equals == std::string::npos || !IsSecretName(formDecode(field.substr(0, equals)))) continue;
    field = field.substr(0, equals + 1) + std::string(kHidden);
  }
  return base::Join(fields, "&");
}

std::string RedactUrls(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t scheme = text.find("://", at);
    if (scheme == std::string_view::npos) break;
    std::size_t begin = scheme + 3;
    std::size_t end = text.find_first_of("/?#\"' \t\r\n<>", begin);
    if (end == std::string_view::npos) end = text.size();
    std::string_view authority = text.substr(begin, end - begin);
    std::size_t atSign = authority.rfind('@');
    std::size_t colon = authority.find(':');
    out += text.substr(at, begin - at);
    if (atSign != std::string_view::npos && colon != std::string_view::npos && colon < atSign) {
      out += authority.substr(0, colon + 1);
      out += kHidden;
      out += authority.substr(atSign);
    } else {
      out += authority;
    }
    at = end;
  }
  out += text.substr(at);
  return out;
}

std::string RedactUrl(std::string_view url) {
  std::string shown = RedactUrls(url);
  auto query = shown.find('?');
  if (query == std::string::npos) return shown;
  auto fragment = shown.find('#', query);
  std::string rest = fragment == std::string::npos ? "" : shown.substr(fragment);
  return shown.substr(0, query + 1) + RedactForm(shown.substr(query + 1, fragment - query - 1)) +
         rest;
}

std::string RedactHeader(std::string_view name, std::string_view value) {
  bool authorization =
      base::EqualFold(name, "Authorization") || base::EqualFold(name, "Proxy-Authorization");
  if (authorization) {
    // The scheme ("bearer", "Basic") helps to find a fault and tells nothing.
    auto space = value.find(' ');
    if (space != std::string_view::npos)
      return std::string(value.substr(0, space + 1)) + std::string(kHidden);
    return std::string(kHidden);
  }
  if (base::EqualFold(name, "Cookie") || base::EqualFold(name, "Set-Cookie") ||
      IsSecretName(name)) {
    return std::string(kHidden);
  }
  return RedactUrls(value);
}

std::string RedactBody(std::string_view contentType, std::string_view body) {
  std::string shown = RedactJson(body);
  std::string trimmed = base::TrimSpace(body);
  bool json = !trimmed.empty() && (trimmed[0] == '{' || trimmed[0] == '[');
  bool form = base::ToLower(contentType).find("x-www-form-urlencoded") != std::string::npos;
  if (form || (!json && trimmed.find('=') != std::string::npos)) shown = RedactForm(shown);
  return RedactUrls(shown);
}

std::vector<std::string> MaskWords(std::vector<std::string> words,
                                   const std::set<std::string>& secretFlags,
                                   std::size_t hiddenIndex) {
  bool hideNext = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    std::string& word = words[i];
    if (hideNext || (hiddenIndex != 0 && i == hiddenIndex)) {
      word = kHidden;
      hideNext = false;
      continue;
    }
    if (i == 0 || word.size() < 2 || word[0] != '-') continue;
    std::string name = word.substr(word[1] == '-' ? 2 : 1);
    auto equals = name.find('=');
    if (!secretFlags.count(name.substr(0, equals))) continue;
    if (equals == std::string::npos) {
      hideNext = true;
    } else {
      word = word.substr(0, word.size() - (name.size() - equals - 1)) + std::string(kHidden);
    }
  }
  return words;
}

CfSecrets CfSecretsOf(const std::vector<std::string>& words, std::size_t cfWord) {
  CfSecrets secrets{{"p", "password"}, 0};
  if (cfWord < words.size() && (words[cfWord] == "auth" || words[cfWord] == "create-user")) {
    secrets.hiddenIndex = cfWord + 2;
  }
  return secrets;
}

}  // namespace zorvit::trace
