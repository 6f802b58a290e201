#pragma once
// The trace of everything the process sends and receives (child processes,
// HTTP exchanges), asked for with ZORVIT_TRACE. Each entry is built whole and
// leaves in one write, so two processes appending to the same file do not
// mix their entries. Writers hide secrets with trace/redact.h before they
// hand text to an entry; an entry hides URL passwords on its own.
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

namespace zorvit::trace {

// Reads the setting once (the value of ZORVIT_TRACE, or null when unset): a
// true text traces to standard error, a false or empty text or none traces
// nothing, any other text is a file the trace is appended to (created 0600).
// A completion run traces only to a file: its shell would show standard error.
void Start(const char* setting, bool completing);

// For a forked child that closed the descriptors it inherited: the trace
// file is opened again on the child's first entry.
void ForgetInheritedFile();

// Whether entries are written; callers build none otherwise.
bool On();

// Bodies longer than this are cut in the trace, with a note of their size.
inline constexpr std::size_t kBodyLimit = std::size_t{64} * 1024;

// One entry: a title line stamped with the time it was made, then lines and
// bodies; Write adds the time it took and writes it. Bodies are redacted here
// (RedactBody); lines and the title have their URL passwords hidden, and the
// writer hides anything else in them itself.
class Entry {
 public:
  explicit Entry(std::string_view title);

  void Line(std::string_view text);
  // `label` and the body's size, then the body of `contentType` (may be
  // empty) redacted and cut after kBodyLimit bytes.
  void Body(std::string_view label, std::string_view contentType, std::string_view body);
  // Writes the entry with its duration, once.
  void Write();

 private:
  std::string title_;
  std::string lines_;
  std::string stamp_;
  std::chrono::steady_clock::time_point start_;
  bool written_ = false;
};

// What a command line alone does not tell about a child process: the request
// behind `cf curl`, its body in a file.
struct Note {
  std::string line = {};
  std::string bodyLabel = {};  // no body when empty
  std::string body = {};       // raw: the entry redacts it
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
