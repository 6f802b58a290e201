/*
 * Builds the query string a SCIM listing sends after its paging parameters, from ListQuery's
 * filter, attributes, sort field and sort order.
 */
#include "uaa/scim_query.h"

#include <utility>

#include "base/url_encoding.h"

namespace zorvit::uaa {

std::string QueryParameters(const ListQuery& query) {
  std::string attributes;
  for (const std::string& attribute : query.attributes) {
    // The attributes are joined with commas first and then escaped as one value.
    attributes += (attributes.empty() ? "" : ",") + attribute;
  }
  const std::pair<const char*, const std::string*> parameters[] = {
      {"filter", &query.filter},
      {"attributes", &attributes},
      {"sortBy", &query.sortBy},
      {"sortOrder", &query.sortOrder},
  };
  std::string encoded;
  for (const auto& [name, value] : parameters) {
    // Empty values are left out, so a query that asks nothing gives "".
    if (value->empty()) continue;
    encoded += (encoded.empty() ? "" : "&") + std::string(name) + "=" + base::QueryEscape(*value);
  }
  return encoded;
}

std::string ListPath(const std::string& path, const std::string& pagingQuery,
                     const ListQuery& query) {
  std::string parameters = QueryParameters(query);
  if (parameters.empty()) return path + pagingQuery;
  // Given "/Users", "?startIndex=1" and a filter, the result is "/Users?startIndex=1&filter=…".
  // With an empty paging query, the parameters start with "?".
  return path + (pagingQuery.empty() ? "?" : pagingQuery + "&") + parameters;
}

}  // namespace zorvit::uaa
