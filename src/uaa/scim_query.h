#pragma once
// What a listing asks the UAA server to do with a list besides paging it:
// which records (a SCIM filter), which of their members, and in which order.
// /Users, /Groups and /oauth/clients take the same four parameters and
// refuse a filter or a sort field they cannot use with a 400.

#include <string>
#include <vector>

namespace zorvit::uaa {

struct ListQuery {
  // A SCIM filter such as `userName sw "ops-"`; empty for the server's own
  // (every record).
  std::string filter;
  // Only these members of each record; empty for whole records.
  std::vector<std::string> attributes;
  // The member to sort by; empty for the server's own order.
  std::string sortBy;
  // "ascending" or "descending"; empty for the server's own (ascending).
  std::string sortOrder;
};

// The parameters asked for, "filter=F&attributes=A,B&sortBy=S&sortOrder=O"
// with each value percent-encoded and the empty ones left out; "" when
// nothing is asked.
std::string QueryParameters(const ListQuery& query);

// `path` with the paging query (scim.h's PagingQuery) and the parameters
// after it, joined by "&".
std::string ListPath(const std::string& path, const std::string& pagingQuery,
                     const ListQuery& query);

}  // namespace zorvit::uaa
