#pragma once
// What the trace entry of a `cf curl` run cannot tell from its command line:
// the request it sends, and a body that went through a file.

#include <optional>
#include <string>
#include <vector>

#include "trace/trace.h"

namespace zorvit::cf {

// The note of a `cf curl` run zorvit makes itself: "request: METHOD PATH",
// and `body` when there is one; empty when the trace is off.
trace::Note CurlRequestNote(const std::string& method, const std::string& path,
                            const std::string* body = nullptr);

// The note of a `cf curl` command line handed through (`args`, the words
// after "cf"): its method (-X, else POST with data, else GET), its path, and
// the content of the file of "-d @FILE". Nothing for any other command.
std::optional<trace::Note> PassThroughCurlNote(const std::vector<std::string>& args);

// While it lives, the trace entry of the pass-through run of `args` (the
// words after "cf") carries PassThroughCurlNote; nothing without the trace.
class PassThroughNote {
 public:
  explicit PassThroughNote(const std::vector<std::string>& args);

 private:
  std::optional<trace::ChildNote> note_;
};

}  // namespace zorvit::cf
