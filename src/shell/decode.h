#pragma once
// Decoding of a child's captured output as JSON.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.h"

namespace zorvit::shell {

// Puts the first JSON value of `output` into `target`; what follows it is
// ignored. An error when `output` is empty or does not start with JSON
// (`target` is then left as it was).
base::Status DecodeFirstJson(std::string_view output, nlohmann::json& target);

}  // namespace zorvit::shell
