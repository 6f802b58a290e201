/*
 * Builds a readable, indented trace of the calling thread's stack. Frames asks backtrace for
 * return addresses in a buffer that doubles while it is full, then turns each address into a
 * symbol line with any C++ name demangled. StackTrace copies those lines into a char buffer that
 * doubles while the copy fills it, and each retry captures the stack anew. IndentTrace then puts a
 * tab before each line.
 */
#include "crash/stack_trace.h"

#include <cxxabi.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace zorvit::crash {
namespace {

constexpr std::size_t kFirstBuffer = 1024;
// Growth stops once a doubling would reach this limit, so the largest buffer is 512 KiB: 1024,
// 2048, and so on up to 524288.
constexpr std::size_t kBufferLimit = std::size_t{1024} * 1024;

// "module(mangled+0x12) [0x...]" with the C++ name spelled out when it is known.
std::string Readable(const char* symbol) {
  std::string text(symbol);
  std::size_t open = text.find('(');
  std::size_t end = text.find_first_of("+)", open == std::string::npos ? 0 : open);
  // The symbol is left as it is when it has no "(", when no "+" or ")" follows it, or when the
  // name is empty, as in "lib(+0x5)".
  if (open == std::string::npos || end == std::string::npos || end == open + 1) return text;
  std::string mangled = text.substr(open + 1, end - open - 1);
  int status = 0;
  char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
  if (status == 0 && name) text.replace(open + 1, mangled.size(), name);
  std::free(name);
  return text;
}

// The frames of the calling thread, one a line.
std::string Frames() {
  std::vector<void*> frames(64);
  int count = 0;
  // The buffer starts at 64 slots and doubles while backtrace fills every slot, since a full
  // buffer may have cut the stack short; growth stops at 16384 slots.
  while ((count = ::backtrace(frames.data(), static_cast<int>(frames.size()))) ==
             static_cast<int>(frames.size()) &&
         frames.size() < 16384) {
    frames.resize(frames.size() * 2);
  }
  char** symbols = ::backtrace_symbols(frames.data(), count);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += '\n';
    if (symbols) {
      text += Readable(symbols[i]);
    } else {
      char address[32];
      std::snprintf(address, sizeof address, "[%p]", frames[static_cast<std::size_t>(i)]);
      text += address;
    }
  }
  std::free(symbols);
  return text;
}

// Writes the trace into `buffer`, cut at its end; returns the bytes written.
std::size_t Capture(std::vector<char>& buffer) {
  std::string frames = Frames();
  std::size_t length = std::min(frames.size(), buffer.size());
  std::memcpy(buffer.data(), frames.data(), length);
  return length;
}

}  // namespace

std::string StackTrace() {
  std::vector<char> buffer(kFirstBuffer);
  std::size_t length = Capture(buffer);
  while (length == buffer.size() && buffer.size() * 2 < kBufferLimit) {
    buffer.resize(buffer.size() * 2);
    length = Capture(buffer);
  }
  return IndentTrace(std::string_view(buffer.data(), length));
}

std::string IndentTrace(std::string_view trace) {
  std::string out = "\t";
  for (char c : trace) {
    out += c;
    if (c == '\n') out += '\t';
  }
  return out;
}

}  // namespace zorvit::crash
