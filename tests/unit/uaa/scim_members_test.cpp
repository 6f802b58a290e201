/*
 * Tests reading SCIM records as raw JSON that keeps only the members asked for, using PagedServer,
 * a fake that serves numbered records in pages shortened to `cap` and records each query string.
 * The key named as the third argument is asked for along with the attributes so pages can be told
 * apart, then dropped from records unless it was asked for. The tests also check that a repeated
 * page is an error and that AsReceived keeps values as they were written.
 */
#include "uaa/scim_members.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/json.h"
#include "uaa/paged_scim_server.h"

namespace zorvit::uaa {
namespace {

// Gives the error text, "none" when there is no list, or else the records as one JSON array.
std::string Encoded(const base::Result<std::optional<std::vector<json::OrderedJson>>>& records) {
  if (!records) return records.error();
  if (!*records) return "none";
  return json::Encode(json::OrderedJson(**records));
}

TEST(ScimMembersTest, RecordsHoldOnlyTheMembersAskedForOverEveryPage) {
  // Pages of two records whose `active` is the same on every page: only the
  // key asked for besides tells the pages apart.
  struct Case {
    // The attributes asked for, in order. The expected query shows "id" appended when it is
    // missing and left in place when present.
    std::vector<std::string> attributes;
    std::string asked;
    std::string records;
  } cases[] = {
      {{"active"},
       "attributes=active%2Cid",
       R"([{"active":true},{"active":true},{"active":true},{"active":true},{"active":true}])"},
      {{"id", "active"},
       "attributes=id%2Cactive",
       R"([{"id":"r1","active":true},{"id":"r2","active":true},{"id":"r3","active":true},)"
       R"({"id":"r4","active":true},{"id":"r5","active":true}])"},
      {{"userName"},
       "attributes=userName%2Cid",
       R"([{"userName":null},{"userName":null},{"userName":null},{"userName":null},)"
       R"({"userName":null}])"},
  };
  for (const Case& c : cases) {
    // With 5 records and at most 2 per page, the pages start at 1, 3 and 5, so three requests are
    // made.
    PagedServer server;
    server.records = 5;
    server.cap = 2;
    ListQuery query;
    query.attributes = c.attributes;
    EXPECT_EQ(Encoded(ListMembers(server, "/Users", "id", ListRange{}, query)), c.records);
    EXPECT_EQ(server.queries,
              (std::vector<std::string>{"count=100&" + c.asked, "startIndex=3&count=100&" + c.asked,
                                        "startIndex=5&count=100&" + c.asked}));
  }
}

TEST(ScimMembersTest, APageSentAgainIsStillAnError) {
  PagedServer server;
  server.records = 5;
  server.cap = 2;
  // Every page is rewritten to the same single record r1, so the second page repeats the first.
  // The error names startIndex 2, which is 1 plus the one record read.
  server.bend = [](json::OrderedJson& page, std::int64_t) {
    page["resources"] = json::OrderedJson::array({{{"id", "r1"}, {"active", true}}});
  };
  ListQuery query;
  query.attributes = {"active"};
  EXPECT_EQ(Encoded(ListMembers(server, "/Users", "id", ListRange{}, query)),
            "The list at /Users came back with a page it had sent before (startIndex 2): it was "
            "not shown");
}

TEST(ScimMembersTest, ValuesAreKeptAsReceived) {
  EXPECT_EQ(json::EncodeIndent(
                AsReceived(R"({"n": 1.50, "big": 123456789012345678901234, "list": [2E3, "x"],)"
                           R"( "o": {"t": true, "z": null}, "s": "\u00e9"})"),
                " "),
            "{\n \"n\": 1.50,\n \"big\": 123456789012345678901234,\n \"list\": [\n  2E3,\n  "
            "\"x\"\n ],\n \"o\": {\n  \"t\": true,\n  \"z\": null\n },\n \"s\": \"\xc3\xa9\"\n}");
}

}  // namespace
}  // namespace zorvit::uaa
