/*
 * Tests ListUsers paging against PagedServer, which serves records r1..rN, shortens pages to
 * `cap`, records each query string, and lets `bend` rewrite a page given its start index. Each
 * next start is the previous start plus the records received, and the count asked for follows the
 * range's fields. The caller's query rides on every page. Guards stop servers that repeat a page,
 * omit or overstate totals, or never end.
 */
#include "uaa/scim_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "json/json.h"
#include "uaa/paged_scim_server.h"

namespace zorvit::uaa {
namespace {

// The ids of the users read, "r1..r250" for a run of ids.
std::string Ids(const std::optional<std::vector<User>>& users) {
  // Runs of consecutive numbers collapse: r1,r2,r3,r7 becomes "r1..r3,r7". No list gives "none",
  // and an empty list gives "".
  if (!users) return "none";
  std::string out;
  std::size_t i = 0;
  while (i < users->size()) {
    std::size_t j = i;
    while (j + 1 < users->size() &&
           std::stoi((*users)[j + 1].ID.substr(1)) == std::stoi((*users)[j].ID.substr(1)) + 1) {
      ++j;
    }
    if (!out.empty()) out += ",";
    out += (*users)[i].ID + (j > i ? ".." + (*users)[j].ID : "");
    i = j + 1;
  }
  return out;
}

// With 250 records capped at 40, the starts are 1, 41, 81, up to 241, and the 40 records from 201
// to 240 do not end the list. A range of {0,0,0} sends no count and no first startIndex. The third
// field caps the total: with 100 wanted and 40 per page, the counts asked are 100, 60 and 20. With
// {201,120,120}, the counts are 120 and then 80, and reaching totalResults stops the reading.
TEST(ScimPagesTest, ReadsEveryPageAskedForInTheServersOrder) {
  struct Case {
    int records;
    std::int64_t cap;
    ListRange range;
    std::string ids;
    std::vector<std::string> queries;
  } cases[] = {
      // Every record: the first request as ever, the next ones where it left off.
      {250,
       500,
       {0, 100, 0},
       "r1..r250",
       {"count=100", "startIndex=101&count=100", "startIndex=201&count=100"}},
      {200, 500, {0, 100, 0}, "r1..r200", {"count=100", "startIndex=101&count=100"}},
      {0, 500, {0, 100, 0}, "", {"count=100"}},
      // A capped page is not the last one.
      {250,
       40,
       {0, 100, 0},
       "r1..r250",
       {"count=100", "startIndex=41&count=100", "startIndex=81&count=100",
        "startIndex=121&count=100", "startIndex=161&count=100", "startIndex=201&count=100",
        "startIndex=241&count=100"}},
      // From a start: the records before it are not owed.
      {250, 500, {201, 100, 0}, "r201..r250", {"startIndex=201&count=100"}},
      {250, 40, {231, 100, 0}, "r231..r250", {"startIndex=231&count=100"}},
      {5, 500, {11, 100, 0}, "", {"startIndex=11&count=100"}},
      // Left to the server: its page size, then on from where it left off.
      {250, 500, {0, 0, 0}, "r1..r250", {"", "startIndex=101", "startIndex=201"}},
      // A limit: at most that many, asking each time for the ones still wanted.
      {250, 500, {11, 10, 10}, "r11..r20", {"startIndex=11&count=10"}},
      {250,
       40,
       {0, 100, 100},
       "r1..r100",
       {"count=100", "startIndex=41&count=60", "startIndex=81&count=20"}},
      {250,
       40,
       {201, 120, 120},
       "r201..r250",
       {"startIndex=201&count=120", "startIndex=241&count=80"}},
  };
  for (const Case& c : cases) {
    PagedServer server;
    server.records = c.records;
    server.cap = c.cap;
    auto users = ListUsers(server, c.range);
    // ASSERT ends the case before *users is read when the call failed.
    ASSERT_TRUE(users.ok()) << users.error();
    EXPECT_EQ(Ids(*users), c.ids) << c.records << " capped at " << c.cap;
    EXPECT_EQ(server.queries, c.queries) << c.records << " capped at " << c.cap;
  }
}

TEST(ScimPagesTest, EveryPageCarriesTheQuery) {
  PagedServer server;
  server.records = 250;
  ListQuery query;
  query.filter = R"(userName sw "ops-")";
  query.sortBy = "userName";
  query.sortOrder = "descending";
  auto users = ListUsers(server, ListRange{}, query);
  ASSERT_TRUE(users.ok()) << users.error();
  EXPECT_EQ(Ids(*users), "r1..r250");
  // Spaces in the filter become '+' and quotes become %22. The query follows the paging parameters
  // on each of the three requests.
  std::string asked = "filter=userName+sw+%22ops-%22&sortBy=userName&sortOrder=descending";
  EXPECT_EQ(server.queries,
            (std::vector<std::string>{"count=100&" + asked, "startIndex=101&count=100&" + asked,
                                      "startIndex=201&count=100&" + asked}));
}

TEST(ScimPagesTest, ServersThatMisbehaveNeitherLoopNorLoseRecordsSilently) {
  struct Case {
    const char* what;
    std::function<void(json::OrderedJson&, std::int64_t)> bend;
    std::string ids;  // or the error
    std::size_t requests;
  } cases[] = {
      {"no totalResults: an empty page ends the list",
       [](json::OrderedJson& page, std::int64_t) { page.erase("totalResults"); }, "r1..r250", 4},
      {"a totalResults beyond the records: an empty page ends the list",
       [](json::OrderedJson& page, std::int64_t) { page["totalResults"] = 1000000; }, "r1..r250",
       4},
      {"a later page without a list ends it",
       [](json::OrderedJson& page, std::int64_t start) {
         // Only the first page keeps its records, so the reading ends after r1..r100 and two
         // requests, with no error.
         if (start > 1) page = {{"totalResults", 250}};
       },
       "r1..r100", 2},
      {"startIndex ignored: the same page again is an error",
       [](json::OrderedJson& page, std::int64_t) {
         // The same page every time, with a total that is never reached. The repeat is caught on
         // the second request.
         page["resources"] = json::OrderedJson::array({{{"id", "r1"}}});
         page["totalResults"] = 1000000;
       },
       "The list at /Users came back with a page it had sent before (startIndex 2): it was not "
       "shown",
       2},
      {"pages without end: stopped",
       [](json::OrderedJson& page, std::int64_t start) {
         // Each page holds one new record and promises one more, so only the cap of 10000 pages
         // stops the reading. The error names the next start, 10001.
         page["resources"] = json::OrderedJson::array({{{"id", "r" + std::to_string(start)}}});
         page["totalResults"] = start + 1;
       },
       "The list at /Users did not end after 10000 pages (startIndex 10001): it was not shown",
       10000},
  };
  for (const Case& c : cases) {
    PagedServer server;
    server.records = 250;
    server.bend = c.bend;
    auto users = ListUsers(server, ListRange{});
    EXPECT_EQ(users.ok() ? Ids(*users) : users.error(), c.ids) << c.what;
    EXPECT_EQ(server.queries.size(), c.requests) << c.what;
  }
}

// A first answer without resources gives no list (nullopt), which differs from the empty list,
// shown as "", that zero records give.
TEST(ScimPagesTest, TheFirstAnswerDecidesWhetherThereIsAList) {
  PagedServer server;
  server.bend = [](json::OrderedJson& page, std::int64_t) { page = {{"totalResults", 0}}; };
  auto users = ListUsers(server, ListRange{});
  ASSERT_TRUE(users.ok());
  EXPECT_EQ(*users, std::nullopt);
}

}  // namespace
}  // namespace zorvit::uaa
