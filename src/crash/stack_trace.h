#pragma once
// The stack trace shown in the crash report.

#include <string>
#include <string_view>

namespace zorvit::crash {

// The calling thread's stack, one frame a line, indented (IndentTrace). The
// capture starts in a 1024-byte buffer that doubles while the trace fills it,
// up to 512 KiB; a longer trace is cut there.
std::string StackTrace();

// `trace` with a tab in front and a tab after every line feed.
std::string IndentTrace(std::string_view trace);

}  // namespace zorvit::crash
