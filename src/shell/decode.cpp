/*
 * Parses the first JSON value of a child's output into the caller's target, which is assigned only
 * on success.
 */
#include "shell/decode.h"

#include <optional>
#include <utility>

#include "json/json.h"

namespace zorvit::shell {

base::Status DecodeFirstJson(std::string_view output, nlohmann::json& target) {
  std::optional<json::Json> value = json::ParseFirst(output);
  if (!value) return base::Error{"the output does not start with a JSON value"};
  target = std::move(*value);
  return base::Ok();
}

}  // namespace zorvit::shell
