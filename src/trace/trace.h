#pragma once
// The trace of everything the process sends and receives (child processes,
// HTTP exchanges), asked for with ZORVIT_TRACE. Each entry is built whole and
// leaves in one write, so two processes appending to the same file do not
// mix their entries. Writers hide secrets with trace/redact.h before they
// hand text to an entry; an entry redacts URLs (user information, secret
// query fields) and hides the secrets sent before (HideEverywhere) on its own.
//
//   if (trace::On()) {
//     trace::Entry entry("GET https://uaa.example.com/login");
//     ...
//     entry.Line("status 200");
//     entry.Write();
//   }

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "trace/redact.h"

namespace zorvit::trace {

// Reads the setting once (the value of ZORVIT_TRACE, or null when unset),
// blanks around it ignored: "true", "1", "yes" or "on" (any case) trace to
// standard error; "false", "0", "no", "off" (any case), the empty text or
// none trace nothing; any other text is a file the trace is appended to. A
// completion never traces to standard error, its shell would show it: not
// for "true", nor for a file that is the process's standard error.
//
// The file is created owner-only, never reached through a symbolic link, and
// used only when it belongs to the user and its group and others have no
// access; otherwise one warning (none in a completion) and no trace.
void Start(const char* setting, bool completing);

// For a forked child that closed the descriptors it inherited: the trace
// file is opened again on the child's first entry.
void ForgetInheritedFile();

// Whether entries are written; callers build none otherwise.
bool On();

// Bodies longer than this are cut in the trace, with a note of their size.
inline constexpr std::size_t kBodyLimit = std::size_t{64} * 1024;

// Remembers secrets zorvit sent (a token, a password): every entry written
// from now on, in this process and its forked children, shows kHidden
// wherever one of them appears, as a server's answer that echoes it. Values
// shorter than kShortestRemembered are left out: hiding them would hide
// ordinary words.
void HideEverywhere(const HiddenValues& values);
inline constexpr std::size_t kShortestRemembered = 6;

// One entry: a title line stamped with the time it was made, then lines and
// bodies; Write adds the time it took and writes it. Bodies are redacted here
// (RedactBody); lines and the title have their URLs redacted (RedactUrls),
// and the writer hides anything else in them itself.
class Entry {
 public:
  explicit Entry(std::string_view title);

  void Line(std::string_view text);
  // `label` and the body's size, then the body of `contentType` (may be
  // empty) redacted and cut after kBodyLimit bytes.
  void Body(std::string_view label, std::string_view contentType, std::string_view body);
  // As Body, for a body zorvit sends: the secrets it holds are hidden
  // everywhere from now on (HideEverywhere).
  void SentBody(std::string_view label, std::string_view contentType, std::string_view body);
  // Writes the entry with its duration, once.
  void Write();

 private:
  std::string title_;
  std::string lines_;
  std::string stamp_;
  std::chrono::steady_clock::time_point start_;
  bool written_ = false;

  void AddBody(std::string_view label, std::string_view contentType, std::string_view body,
               HiddenValues* sent);
};

// What a command line alone does not tell about a child process: the request
// behind `cf curl`, its body in a file.
struct Note {
  std::string line = {};       // raw, a request sent: the entry redacts it
  std::string bodyLabel = {};  // no body when empty
  std::string body = {};       // raw, sent: the entry redacts it
};

// Gives the entries of the child processes started while it lives `note`.
class ChildNote {
 public:
  explicit ChildNote(Note note);
  ~ChildNote();
  ChildNote(const ChildNote&) = delete;
  ChildNote& operator=(const ChildNote&) = delete;

 private:
  Note previous_;
};

// Adds the innermost ChildNote alive, if any, to `entry`.
void AddChildNote(Entry& entry);

}  // namespace zorvit::trace
