/*
 * Tests ListPath, which puts the query's filter, attributes, sortBy and sortOrder, in that order,
 * after any paging string, escaping each value and leaving out empty ones.
 */
#include "uaa/scim_query.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvit::uaa {
namespace {

// With no paging, the first parameter opens with '?'; otherwise each parameter is joined with '&'.
// In the filter, a space becomes '+', '&' becomes %26, '+' becomes %2B and '"' becomes %22.
// Attributes are joined with an escaped comma, %2C.
TEST(ScimQueryTest, ParametersFollowThePagingQueryEscaped) {
  struct Case {
    ListQuery query;
    std::string paging;
    std::string path;
  } cases[] = {
      {{}, "", "/Users"},
      {{}, "?count=100", "/Users?count=100"},
      {{R"(userName eq "a&b" or name.givenName co "x+y")", {}, "", ""},
       "",
       "/Users?filter=userName+eq+%22a%26b%22+or+name.givenName+co+%22x%2By%22"},
      {{"", {"id", "emails.value", "userName"}, "created", "descending"},
       "?startIndex=11&count=10",
       "/Users?startIndex=11&count=10&attributes=id%2Cemails.value%2CuserName&sortBy=created&"
       "sortOrder=descending"},
      {{"id pr", {}, "", "ascending"},
       "?count=100",
       "/Users?count=100&filter=id+pr&sortOrder=ascending"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ListPath("/Users", c.paging, c.query), c.path);
  }
}

}  // namespace
}  // namespace zorvit::uaa
