#include "trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "base/format.h"
#include "base/strings.h"
#include "terminal/writer.h"
#include "trace/redact.h"

namespace zorvit::trace {
namespace {

enum class Sink { kNone, kStderr, kFile };

struct Settings {
  Sink sink = Sink::kNone;
  std::string path;
  int fd = -1;  // the file, opened on the first entry
  bool completing = false;
};

Settings& settings() {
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

// Opens the trace file on first use; false (after one warning) when it cannot be.
bool OpenFile(Settings& s) {
  if (s.fd >= 0) return true;
  // Not inherited by children: a cf run must not write into it.
  s.fd = ::open(s.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (s.fd >= 0) return true;
  int error = errno;
  s.sink = Sink::kNone;
  if (!s.completing) {
    terminal::Stderr().Write(
        base::Sprintf("Cannot write the trace to %s: %s\n", s.path, std::strerror(error)));
  }
  return false;
}

void Emit(const std::string& text) {
  Settings& s = settings();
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
  settings().fd = -1;
}

void Start(const char* setting, bool completing) {
  Settings& s = settings();
  if (s.fd >= 0) ::close(s.fd);
  s = Settings{};
  if (setting == nullptr || *setting == '\0') return;
  s.completing = completing;
  std::optional<bool> flag = base::ParseBool(setting);
  if (flag) {
    s.sink = *flag && !completing ? Sink::kStderr : Sink::kNone;
  } else {
    s.sink = Sink::kFile;
    s.path = setting;
  }
}

bool On() {
  return settings().sink != Sink::kNone;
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
  if (body.empty()) {
    Line(base::Sprintf("%s: empty", label));
    return;
  }
  Line(base::Sprintf("%s (%d bytes):", label, body.size()));
  // Redacted whole first: a cut must not leave half a secret member unrecognised.
  std::string shown = RedactBody(contentType, body);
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
  Emit(
      base::Sprintf("[%s] %s (%d ms)\n%s\n", stamp_, title_, static_cast<long long>(took), lines_));
}

ChildNote::ChildNote(Note note) : previous_(std::exchange(childNote, std::move(note))) {}

ChildNote::~ChildNote() {
  childNote = std::move(previous_);
}

void AddChildNote(Entry& entry) {
  if (!childNote.line.empty()) entry.Line(childNote.line);
  if (!childNote.bodyLabel.empty()) entry.Body(childNote.bodyLabel, "", childNote.body);
}

}  // namespace zorvit::trace
