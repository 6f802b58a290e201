// The Go-style formatter: the input's first piece (up to a NUL byte) is the
// format, each further piece one argument whose first byte picks its type and
// whose other bytes its value. Quote and FormatFloat are fed the same pieces.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/format.h"
#include "fuzz_support.h"

namespace {

using zorvit::base::FormatArg;

// A number of type T from up to sizeof(T) bytes of `bytes`.
template <class T>
T Bits(std::string_view bytes) {
  T value{};
  std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
  return value;
}

FormatArg Argument(std::string_view piece) {
  char kind = piece.empty() ? 's' : piece[0];
  std::string_view rest = piece.empty() ? piece : piece.substr(1);
  switch (kind % 5) {
    case 0:
      return FormatArg(static_cast<long long>(Bits<std::int64_t>(rest)));
    case 1:
      return FormatArg(static_cast<unsigned long long>(Bits<std::uint64_t>(rest)));
    case 2:
      return FormatArg(Bits<double>(rest));
    case 3:
      return FormatArg(!rest.empty() && rest[0] % 2 == 1);
    default:
      return FormatArg(rest);
  }
}

// What %v prints for a finite number must read back as the same number.
void CheckFloat(double value) {
  if (!std::isfinite(value)) return;
  std::string text = zorvit::base::FormatFloat(value);
  if (std::strtod(text.c_str(), nullptr) != value) zorvit::fuzz::Violated("FormatFloat round trip");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> pieces = zorvit::fuzz::Pieces(zorvit::fuzz::Text(data, size), '\0');
  std::vector<FormatArg> args;
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    args.push_back(Argument(pieces[i]));
    (void)zorvit::base::Quote(pieces[i]);
    if (pieces[i].size() > 1) CheckFloat(Bits<double>(std::string_view(pieces[i]).substr(1)));
  }
  (void)zorvit::base::FormatArgs(pieces[0], args);
  (void)zorvit::base::Quote(pieces[0]);
  return 0;
}
