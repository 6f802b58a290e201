#pragma once
// Percent-encoding of form bodies, query values and path segments, as the
// Cloud Controller queries and the UAA requests use it.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zorvit::base {

// Form fields: each key with its values in order; keys iterate in byte order.
using Values = std::map<std::string, std::vector<std::string>>;

// A query or form value: every byte except ASCII letters, digits, "-", "_",
// ".", "~" as "%XX" (upper-case hex), a space as "+".
std::string QueryEscape(std::string_view text);

// One path segment: as QueryEscape, but a space is "%20" too, so that the
// result always names exactly one resource.
std::string PathEscape(std::string_view text);

// "key=value" pairs joined by "&": keys in byte order, each key's values in
// their order, keys and values escaped with QueryEscape.
std::string EncodeForm(const Values& values);

}  // namespace zorvit::base
