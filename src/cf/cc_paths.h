#pragma once
// Cloud Controller (v3) paths as `cf curl` takes them: lists with their
// filters and the largest page the API gives, one resource by GUID, and the
// absolute links the API answers with turned back into paths.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorvit::cf {

// The largest page a v3 list gives: most lists then come in one call.
inline constexpr int kPerPage = 5000;

// A list filter: its query name ("space_guids") and the values it takes.
struct Filter {
  Filter(std::string name, std::string value) : name(std::move(name)), values{std::move(value)} {}
  Filter(std::string name, std::vector<std::string> values)
      : name(std::move(name)), values(std::move(values)) {}
  std::string name;
  std::vector<std::string> values;
};

// "/v3/COLLECTION?NAME=V1,V2&...&per_page=5000", each value query-escaped.
// The API splits a filter's values at commas, even escaped ones, so a value
// holding a comma cannot be asked for (see HasComma).
std::string ListPath(std::string_view collection, const std::vector<Filter>& filters = {});

// Whether `value` holds a comma, and so cannot be a filter's value.
bool HasComma(std::string_view value);

// "/v3/COLLECTION/GUID", the GUID escaped as one path segment.
std::string ResourcePath(std::string_view collection, std::string_view guid);

// The path (with its query) of an absolute link the Cloud Controller gave,
// such as "https://api.example.com/v3/apps?page=2&per_page=5000". Only a v3
// path is taken: nothing for any other link, so an answer cannot steer a
// request elsewhere.
std::optional<std::string> PathOfLink(std::string_view link);

// The last segment of a resource path ("/v2/service_instances/GUID" or
// "/v3/service_instances/GUID", query ignored); empty when there is none.
std::string GUIDOfPath(std::string_view path);

}  // namespace zorvit::cf
