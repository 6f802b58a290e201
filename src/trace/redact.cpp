#include "trace/redact.h"

#include <algorithm>
#include <array>

#include "base/base64.h"
#include "base/strings.h"
#include "json/raw_text.h"

namespace zorvit::trace {
namespace {

constexpr std::size_t npos = std::string_view::npos;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Adds `value` to what was hidden, when there is something to add.
void Keep(HiddenValues* hidden, std::string_view value) {
  if (hidden == nullptr || value.empty() || value == kHidden) return;
  hidden->emplace_back(value);
}

// Adds `value` and, when it reads otherwise decoded, its decoded form.
void Keep(HiddenValues* hidden, std::string_view value, const std::string& decoded) {
  Keep(hidden, value);
  if (decoded != value) Keep(hidden, decoded);
}

// --- JSON ---------------------------------------------------------------------

void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The four hex digits at `at` as a number; -1 when they are not.
int Hex4(std::string_view text, std::size_t at) {
  if (at + 4 > text.size()) return -1;
  int code = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    int digit = HexDigit(text[i]);
    if (digit < 0) return -1;
    code = code * 16 + digit;
  }
  return code;
}

// What a quoted JSON string stands for: an escaped letter ("pass\u0077ord")
// must not slip past the secret names, nor an escaped secret past the scrub.
std::string Unquote(std::string_view quoted) {
  std::string text;
  for (std::size_t i = 1; i < quoted.size() && quoted[i] != '"'; ++i) {
    if (quoted[i] != '\\' || i + 1 >= quoted.size()) {
      text += quoted[i];
      continue;
    }
    char escaped = quoted[++i];
    switch (escaped) {
      case 'b':
        text += '\b';
        break;
      case 'f':
        text += '\f';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'u': {
        int code = Hex4(quoted, i + 1);
        if (code < 0) {
          text += 'u';
          break;
        }
        i += 4;
        unsigned full = static_cast<unsigned>(code);
        int low = i + 2 < quoted.size() && quoted[i + 1] == '\\' && quoted[i + 2] == 'u'
                      ? Hex4(quoted, i + 3)
                      : -1;
        if (code >= 0xD800 && code < 0xDC00 && low >= 0xDC00 && low < 0xE000) {
          full = 0x10000 + ((full - 0xD800) << 10) + (static_cast<unsigned>(low) - 0xDC00);
          i += 6;
        }
        AppendUtf8(text, full);
        break;
      }
      default:
        text += escaped;
    }
  }
  return text;
}

// Whether `text` is one JSON object or array (maybe cut short) and nothing
// else: "[0]=x&password=y" is a form that merely starts like an array.
bool IsJson(std::string_view text) {
  std::size_t start = SkipBlanks(text, 0);
  if (start >= text.size() || (text[start] != '{' && text[start] != '[')) return false;
  return SkipBlanks(text, json::ValueEnd(text, start)) >= text.size();
}

// Adds the strings and numbers of a hidden JSON value (not its members' names).
void KeepJson(std::string_view value, HiddenValues* hidden) {
  if (hidden == nullptr) return;
  for (std::size_t i = 0; i < value.size();) {
    char c = value[i];
    if (c == '"') {
      std::size_t end = json::StringEnd(value, i);
      std::size_t after = SkipBlanks(value, end);
      if (after >= value.size() || value[after] != ':') {
        std::string_view quoted = value.substr(i, end - i);
        bool closed = quoted.size() >= 2 && quoted.back() == '"';
        std::string_view raw = quoted.substr(1, closed ? quoted.size() - 2 : npos);
        Keep(hidden, raw, Unquote(quoted));
      }
      i = end;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t end = std::min(value.find_first_of(",}] \t\r\n", i), value.size());
      Keep(hidden, value.substr(i, end - i));
      i = end;
    } else {
      ++i;
    }
  }
}

// --- Forms and NAME=value pairs ----------------------------------------------

// "%41" -> "A", "+" -> " ": a form field as its sender meant it.
std::string FormDecode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 &&
               HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Where the form field that starts at `at` ends: at "&", or at "\u0026" as
// a JSON encoder may write it.
std::size_t FieldEnd(std::string_view text, std::size_t at) {
  return std::min({text.find('&', at), text.find("\\u0026", at), text.size()});
}

std::string RedactField(std::string_view field, HiddenValues* hidden) {
  auto equals = field.find('=');
  if (equals == npos || !IsSecretName(FormDecode(field.substr(0, equals)))) {
    return std::string(field);
  }
  std::string_view value = field.substr(equals + 1);
  if (value.starts_with(kHidden)) return std::string(field);
  Keep(hidden, value, FormDecode(value));
  return std::string(field.substr(0, equals + 1)) + std::string(kHidden);
}

bool IsPairNameChar(char c) {
  return IsAlnum(c) || c == '_' || c == '-' || c == '.' || c == '%' || c == '+' || c == '[' ||
         c == ']';
}

// Every "NAME=value" in free text ("Error: token=abc is invalid", a query
// in a path): the value of a secret name, up to a blank, a quote or "&".
std::string RedactPairs(std::string_view text, HiddenValues* hidden) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t equals = text.find('='); equals != npos; equals = text.find('=', equals + 1)) {
    if (equals < at) continue;
    std::size_t name = equals;
    while (name > at && IsPairNameChar(text[name - 1])) --name;
    std::size_t begin = equals + 1;
    if (name == equals || !IsSecretName(FormDecode(text.substr(name, equals - name))) ||
        text.substr(begin).starts_with(kHidden)) {
      continue;
    }
    std::size_t end = std::min(text.find_first_of("& \t\r\n\"'<>", begin), FieldEnd(text, begin));
    if (end == begin) continue;
    std::string_view value = text.substr(begin, end - begin);
    Keep(hidden, value, FormDecode(value));
    out += text.substr(at, begin - at);
    out += kHidden;
    at = end;
  }
  out += text.substr(at);
  return out;
}

// --- NAME: value lines -----------------------------------------------------------

bool IsLineNameChar(char c) {
  return IsAlnum(c) || c == '_' || c == '-' || c == '.' || c == ' ' || c == '\t';
}

// One line "NAME: value" or "NAME=value" with the value of a secret name hidden.
std::string RedactLine(std::string_view line, HiddenValues* hidden) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == npos) return std::string(line);
  std::size_t separator = start;
  while (separator < line.size() && IsLineNameChar(line[separator])) ++separator;
  if (separator == start || separator >= line.size() ||
      (line[separator] != ':' && line[separator] != '=')) {
    return std::string(line);
  }
  std::string name = base::TrimSpace(line.substr(start, separator - start));
  std::size_t value = line.find_first_not_of(" \t", separator + 1);
  std::size_t end = line.ends_with('\r') ? line.size() - 1 : line.size();
  if (value == npos || value >= end || !IsSecretName(name) ||
      line.substr(value).starts_with(kHidden)) {
    return std::string(line);
  }
  std::string_view shown = line.substr(value, end - value);
  std::string redacted(kHidden);
  if (line[separator] == ':') {
    redacted = RedactHeader(name, shown, hidden);  // "Authorization: bearer" keeps its scheme
  } else {
    Keep(hidden, shown);
  }
  return std::string(line.substr(0, value)) + redacted + std::string(line.substr(end));
}

std::string RedactLines(std::string_view text, HiddenValues* hidden) {
  std::string out;
  for (std::size_t at = 0;;) {
    std::size_t end = std::min(text.find('\n', at), text.size());
    out += RedactLine(text.substr(at, end - at), hidden);
    if (end == text.size()) break;
    out += '\n';
    at = end + 1;
  }
  return out;
}

// --- URLs ------------------------------------------------------------------------

// Whether `text` starts with a host (a name or "[v6]", maybe ":port") that
// ends the text or is followed by a path, query or fragment.
bool StartsWithHost(std::string_view text) {
  std::size_t i = 0;
  if (!text.empty() && text[0] == '[') {
    i = text.find(']');
    if (i == npos) return false;
    ++i;
  } else {
    while (i < text.size() && (IsAlnum(text[i]) || text[i] == '.' || text[i] == '-' ||
                               text[i] == '_' || text[i] == '%' || text[i] == '~')) {
      ++i;
    }
    if (i == 0) return false;
  }
  if (i < text.size() && text[i] == ':') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  }
  return i == text.size() || std::string_view("/?#\\").find(text[i]) != npos;
}

// Where the user information ends in `rest`, a URL's text after its "//":
// the index of its last "@", or npos when it has none.
std::size_t UserInfoEnd(std::string_view rest) {
  // "\/" inside JSON ends the authority as "/" does.
  std::size_t delimiter = rest.find_first_of("/?#\\");
  std::string_view authority = rest.substr(0, delimiter);
  if (std::size_t at = authority.rfind('@'); at != npos) return at == 0 ? npos : at;
  if (delimiter == npos || authority.empty() || authority[0] == '[') return npos;
  // No "@" before the first "/", "?" or "#": either a path, query or fragment
  // that holds one ("host:8443/users/bob@example.com"), or a password that
  // holds the delimiter ("user:pa#ss@proxy"). A number after the colon
  // followed by a path reads as a port.
  std::size_t colon = authority.find(':');
  if (colon == npos) return npos;
  std::string_view afterColon = authority.substr(colon + 1);
  bool port = !afterColon.empty() && afterColon.find_first_not_of("0123456789") == npos;
  if (port && (rest[delimiter] == '/' || rest[delimiter] == '\\')) return npos;
  for (std::size_t at = rest.rfind('@'); at != npos && at > delimiter;
       at = rest.rfind('@', at - 1)) {
    if (StartsWithHost(rest.substr(at + 1))) return at;
  }
  return npos;
}

// The user information of every URL hidden.
std::string RedactUserInfo(std::string_view text, HiddenValues* hidden) {
  std::string out;
  std::size_t at = 0;
  for (;;) {
    std::size_t plain = text.find("://", at);
    std::size_t escaped = text.find(":\\/\\/", at);
    std::size_t scheme = std::min(plain, escaped);
    if (scheme == npos) break;
    std::size_t begin = scheme + (scheme == escaped ? 5 : 3);
    std::size_t end = std::min(text.find_first_of(" \t\r\n\"'<>", begin), text.size());
    std::string_view rest = text.substr(begin, end - begin);
    out += text.substr(at, begin - at);
    std::size_t userEnd = UserInfoEnd(rest);
    if (userEnd == npos) {
      out += rest;
    } else {
      std::string_view user = rest.substr(0, userEnd);
      Keep(hidden, user, FormDecode(user));
      if (std::size_t colon = user.find(':'); colon != npos) {
        Keep(hidden, user.substr(colon + 1), FormDecode(user.substr(colon + 1)));
      }
      out += kHidden;
      out += rest.substr(userEnd);
    }
    at = end;
  }
  out += text.substr(at);
  return out;
}

// The secret fields of every query ("?...") and fragment ("#...") hidden.
std::string RedactQueries(std::string_view text, HiddenValues* hidden) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t mark = text.find_first_of("?#"); mark != npos;
       mark = text.find_first_of("?#", at)) {
    std::size_t begin = mark + 1;
    std::string_view stops = text[mark] == '?' ? " \t\r\n\"'<>#" : " \t\r\n\"'<>";
    std::size_t end = begin;
    while (end < text.size() && stops.find(text[end]) == npos) {
      // A value hidden already is one piece, blanks and all.
      end += text.substr(end).starts_with(kHidden) ? kHidden.size() : 1;
    }
    out += text.substr(at, begin - at);
    out += RedactForm(text.substr(begin, end - begin), hidden);
    at = end;
    if (at >= text.size()) break;
  }
  out += text.substr(std::min(at, text.size()));
  return out;
}

// "Basic dXNlcjpwYXNz": the pair it encodes, and the secret after its colon.
void KeepBasic(std::string_view credentials, HiddenValues* hidden) {
  if (hidden == nullptr) return;
  std::string urlSafe(credentials);
  std::replace(urlSafe.begin(), urlSafe.end(), '+', '-');
  std::replace(urlSafe.begin(), urlSafe.end(), '/', '_');
  base::Result<std::string> pair = base::DecodeBase64URL(urlSafe);
  if (!pair) return;
  Keep(hidden, *pair);
  if (auto colon = pair->find(':'); colon != std::string::npos)
    Keep(hidden, pair->substr(colon + 1));
}

bool IsWordPart(std::string_view part) {
  static constexpr std::array<std::string_view, 4> kSecretParts = {"key", "pass", "pwd", "auth"};
  return std::find(kSecretParts.begin(), kSecretParts.end(), part) != kSecretParts.end();
}

}  // namespace

bool IsSecretName(std::string_view name) {
  static constexpr std::array<std::string_view, 11> kSecretWords = {
      "token",      "secret",  "password", "passwd", "passphrase",   "passcode",
      "credential", "private", "apikey",   "cookie", "authorization"};
  std::string lower = base::ToLower(name);
  for (std::string_view word : kSecretWords) {
    if (lower.find(word) != std::string::npos) return true;
  }
  // Its words, split at anything but letters and digits and where a small
  // letter or digit meets a capital: "X-Api-Key", "apiKey", "DB_PASS".
  std::string part;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    char c = i < name.size() ? name[i] : '\0';
    bool capitalAfterSmall =
        c >= 'A' && c <= 'Z' && i > 0 &&
        ((name[i - 1] >= 'a' && name[i - 1] <= 'z') || (name[i - 1] >= '0' && name[i - 1] <= '9'));
    if (!IsAlnum(c) || capitalAfterSmall) {
      if (IsWordPart(part)) return true;
      part.clear();
    }
    if (IsAlnum(c)) part += lower[i];
  }
  return false;
}

std::string RedactJson(std::string_view text, HiddenValues* hidden) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text[at] != '"') {
      out += text[at++];
      continue;
    }
    // A string followed by a colon is a member's name.
    std::size_t end = json::StringEnd(text, at);
    std::string_view token = text.substr(at, end - at);
    out += token;
    at = end;
    std::size_t colon = SkipBlanks(text, at);
    if (colon >= text.size() || text[colon] != ':' || !IsSecretName(Unquote(token))) continue;
    std::size_t value = SkipBlanks(text, colon + 1);
    if (text.substr(value).starts_with("\"" + std::string(kHidden) + "\"")) continue;
    out += text.substr(at, value - at);
    out += '"';
    out += kHidden;
    out += '"';
    at = json::ValueEnd(text, value);
    KeepJson(text.substr(value, at - value), hidden);
  }
  return out;
}

std::string RedactForm(std::string_view text, HiddenValues* hidden) {
  std::string out;
  for (std::size_t at = 0;;) {
    std::size_t end = FieldEnd(text, at);
    out += RedactField(text.substr(at, end - at), hidden);
    if (end == text.size()) break;
    std::size_t next = text[end] == '&' ? end + 1 : end + 6;
    out += text.substr(end, next - end);
    at = next;
  }
  return out;
}

std::string RedactUrls(std::string_view text, HiddenValues* hidden) {
  return RedactQueries(RedactUserInfo(text, hidden), hidden);
}

std::string RedactHeader(std::string_view name, std::string_view value, HiddenValues* hidden) {
  if (base::EndsWith(base::ToLower(base::TrimSpace(name)), "authorization")) {
    // The scheme ("bearer", "Basic") helps to find a fault and tells nothing.
    auto space = value.find(' ');
    std::string_view credentials = space == npos ? value : value.substr(space + 1);
    Keep(hidden, credentials);
    if (space != npos && base::EqualFold(value.substr(0, space), "basic")) {
      KeepBasic(credentials, hidden);
    }
    if (space == npos) return std::string(kHidden);
    return std::string(value.substr(0, space + 1)) + std::string(kHidden);
  }
  if (IsSecretName(name)) {
    Keep(hidden, value);
    return std::string(kHidden);
  }
  return RedactUrls(value, hidden);
}

std::string RedactText(std::string_view text, HiddenValues* hidden) {
  std::string shown = RedactJson(text, hidden);
  if (!IsJson(text)) shown = RedactLines(shown, hidden);
  // URLs before pairs: "https://u:pass=word@host" is a URL's password whole.
  return RedactPairs(RedactUrls(shown, hidden), hidden);
}

std::string RedactBody(std::string_view contentType, std::string_view body, HiddenValues* hidden) {
  if (base::ToLower(contentType).find("x-www-form-urlencoded") != std::string::npos) {
    return RedactUrls(RedactForm(body, hidden), hidden);
  }
  return RedactText(body, hidden);
}

}  // namespace zorvit::trace
