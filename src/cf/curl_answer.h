#pragma once
// The output of `cf curl -i`: the response's status line and headers, an
// empty line, then the body.

#include <optional>
#include <string>
#include <string_view>

namespace zorvit::cf {

struct CurlAnswer {
  int Status = 0;
  // The Location header's value; empty when there is none.
  std::string Location;
  std::string Body;
};

// The last response of `output` (an interim "100 Continue" is passed over);
// nothing when it does not begin with an HTTP status line or its headers
// never end. Lines may end in CR LF or LF.
std::optional<CurlAnswer> ParseCurlAnswer(std::string_view output);

}  // namespace zorvit::cf
