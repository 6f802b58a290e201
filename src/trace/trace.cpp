#include "trace/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "base/format.h"
#include "base/strings.h"
#include "base/url_encoding.h"
#include "terminal/writer.h"

namespace zorvit::trace {
namespace {

enum class Sink { kNone, kStderr, kFile };

struct Settings {
  Sink sink = Sink::kNone;
  std::string path;
  int fd = -1;  // the file, opened on the first entry
  bool completing = false;
  // Standard error as the process started, for a completion: a detached
  // child has /dev/null there and must still keep off the shell's.
  std::optional<std::pair<dev_t, ino_t>> standardError;
};

Settings& CurrentSettings() {
  static Settings value;
  return value;
}

Note childNote;

// "2026-01-02T03:04:05.678Z"
std::string TimeStamp(std::chrono::system_clock::time_point now) {
  auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
  return base::Sprintf("%s.%03dZ", text, static_cast<int>(millis % 1000));
}

// Why the open file `fd` cannot take the trace, or nothing when it can.
std::optional<std::string> Refusal(const Settings& s, int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return std::string(std::strerror(errno));
  if (s.standardError && info.st_dev == s.standardError->first &&
      info.st_ino == s.standardError->second) {
    return std::string("it is standard error, which a completion keeps clear");
  }
  if (info.st_uid != ::geteuid()) return std::string("it belongs to another user");
  if ((info.st_mode & 077) != 0) {
    return std::string("its group or others have access to it (chmod 600 it)");
  }
  return std::nullopt;
}

// Opens the trace file on first use; false (after one warning) when it cannot
// be. Others could read what a file of theirs, a shared one or a symbolic
// link planted in its place receives: the trace goes only to a file of the
// user's own that no one else may read.
bool OpenFile(Settings& s) {
  if (s.fd >= 0) return true;
  // Not inherited by children: a cf run must not write into it. Not waiting
  // for a reader, should the path name a FIFO.
  int fd =
      ::open(s.path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
  std::optional<std::string> reason;
  if (fd < 0) {
    reason = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
  } else {
    reason = Refusal(s, fd);
  }
  if (!reason) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    s.fd = fd;
    return true;
  }
  if (fd >= 0) ::close(fd);
  s.sink = Sink::kNone;
  if (!s.completing) {
    terminal::Stderr().Write(base::Sprintf("Cannot write the trace to %s: %s\n", s.path, *reason));
  }
  return false;
}

// Values zorvit sent as secrets (HideEverywhere), with the forms they take
// when echoed inside JSON or a URL.
std::vector<std::string>& SentSecrets() {
  static std::vector<std::string> values;
  return values;
}

// `text` with every remembered secret replaced by kHidden.
void Scrub(std::string& text) {
  for (const std::string& secret : SentSecrets()) {
    for (std::size_t at = text.find(secret); at != std::string::npos;
         at = text.find(secret, at + kHidden.size())) {
      text.replace(at, secret.size(), kHidden);
    }
  }
}

// The forms `value` takes inside a JSON string ("\"" escaped, "/" maybe as
// "\/") and a URL.
std::vector<std::string> EchoedForms(const std::string& value) {
  std::string json, slashes;
  for (char c : value) {
    if (c == '"' || c == '\\') json += '\\';
    json += c;
    slashes += c == '/' ? std::string("\\/") : std::string(1, c);
  }
  return {value, json, slashes, base::QueryEscape(value), base::PathEscape(value)};
}

void Emit(const std::string& text) {
  Settings& s = CurrentSettings();
  if (s.sink == Sink::kStderr) {
    terminal::Stderr().Write(text);
    return;
  }
  if (s.sink != Sink::kFile || !OpenFile(s)) return;
  // One write per entry: appends of whole entries do not interleave.
  std::string_view rest = text;
  while (!rest.empty()) {
    ssize_t written = ::write(s.fd, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void ForgetInheritedFile() {
  // The descriptor was closed with the others the child inherited; its
  // number may already name another file, so it is dropped, never closed.
  CurrentSettings().fd = -1;
}

void Start(const char* setting, bool completing) {
  Settings& s = CurrentSettings();
  if (s.fd >= 0) ::close(s.fd);
  s = Settings{};
  SentSecrets().clear();
  std::string value = base::TrimSpace(setting == nullptr ? "" : setting);
  std::string word = base::ToLower(value);
  if (word.empty() || word == "false" || word == "0" || word == "no" || word == "off") return;
  s.completing = completing;
  if (word == "true" || word == "1" || word == "yes" || word == "on") {
    s.sink = completing ? Sink::kNone : Sink::kStderr;
    return;
  }
  s.sink = Sink::kFile;
  s.path = value;
  struct stat info {};
  if (completing && ::fstat(STDERR_FILENO, &info) == 0) {
    s.standardError.emplace(info.st_dev, info.st_ino);
  }
}

void HideEverywhere(const HiddenValues& values) {
  std::vector<std::string>& known = SentSecrets();
  for (const std::string& value : values) {
    // Too short a value would hide ordinary words, one inside kHidden would hide kHidden.
    if (value.size() < kShortestRemembered || kHidden.find(value) != std::string_view::npos) {
      continue;
    }
    for (std::string& form : EchoedForms(value)) {
      if (std::find(known.begin(), known.end(), form) == known.end()) known.push_back(form);
    }
  }
  // Longer first: a secret that holds another is hidden whole.
  std::stable_sort(known.begin(), known.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

bool On() {
  return CurrentSettings().sink != Sink::kNone;
}

Entry::Entry(std::string_view title)
    : title_(RedactUrls(title)),
      stamp_(TimeStamp(std::chrono::system_clock::now())),
      start_(std::chrono::steady_clock::now()) {}

void Entry::Line(std::string_view text) {
  lines_ += RedactUrls(text);
  lines_ += '\n';
}

void Entry::Body(std::string_view label, std::string_view contentType, std::string_view body) {
  AddBody(label, contentType, body, nullptr);
}

void Entry::SentBody(std::string_view label, std::string_view contentType, std::string_view body) {
  HiddenValues sent;
  AddBody(label, contentType, body, &sent);
  HideEverywhere(sent);
}

void Entry::AddBody(std::string_view label, std::string_view contentType, std::string_view body,
                    HiddenValues* sent) {
  if (body.empty()) {
    Line(base::Sprintf("%s: empty", label));
    return;
  }
  Line(base::Sprintf("%s (%d bytes):", label, body.size()));
  // Redacted whole first: a cut must not leave half a secret unrecognised.
  std::string shown = RedactBody(contentType, body, sent);
  if (sent != nullptr) HideEverywhere(*sent);
  Scrub(shown);
  bool cut = shown.size() > kBodyLimit;
  if (cut) shown.resize(kBodyLimit);
  lines_ += shown;
  if (!base::EndsWith(shown, "\n")) lines_ += '\n';
  if (cut)
    Line(base::Sprintf("[cut after %d bytes; the whole body has %d]", kBodyLimit, body.size()));
}

void Entry::Write() {
  if (written_ || !On()) return;
  written_ = true;
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start_)
                  .count();
  std::string text =
      base::Sprintf("[%s] %s (%d ms)\n%s\n", stamp_, title_, static_cast<long long>(took), lines_);
  Scrub(text);
  Emit(text);
}

ChildNote::ChildNote(Note note) : previous_(std::exchange(childNote, std::move(note))) {}

ChildNote::~ChildNote() {
  childNote = std::move(previous_);
}

void AddChildNote(Entry& entry) {
  if (!childNote.line.empty()) {
    HiddenValues sent;
    entry.Line(RedactUrls(childNote.line, &sent));
    HideEverywhere(sent);
  }
  if (!childNote.bodyLabel.empty()) entry.SentBody(childNote.bodyLabel, "", childNote.body);
}

}  // namespace zorvit::trace
