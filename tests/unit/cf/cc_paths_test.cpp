/*
 * Tests the helpers that build and read Cloud Controller paths. ListPath builds a v3 list query
 * with the filters in the given order and per_page=5000 last. ResourcePath appends a GUID as a
 * single escaped segment. PathOfLink keeps only the path and query of a link that stays under /v3.
 * GUIDOfPath takes the last segment of a v2 or v3 path.
 */
#include "cf/cc_paths.h"

#include <gtest/gtest.h>

namespace zorvit::cf {
namespace {

TEST(ListPathTest, FiltersInOrderValuesJoinedByCommasEachEscaped) {
  // With no filters the query holds per_page alone.
  EXPECT_EQ(ListPath("organizations"), "/v3/organizations?per_page=5000");
  // A filter with several values joins them with bare commas: p1,p2,p3.
  EXPECT_EQ(ListPath("service_instances",
                     {{"space_guids", "dev-guid"},
                      {"type", "managed"},
                      {"service_plan_guids", std::vector<std::string>{"p1", "p2", "p3"}}}),
            "/v3/service_instances?space_guids=dev-guid&type=managed&service_plan_guids=p1,p2,p3&"
            "per_page=5000");
  // Nothing in a value can end it, start another filter, or end the query.
  EXPECT_EQ(ListPath("apps", {{"names", "a b&per_page=1#x+y/z?é"}}),
            "/v3/apps?names=a+b%26per_page%3D1%23x%2By%2Fz%3F%C3%A9&per_page=5000");
  // A comma in a value is escaped, though the API still splits at it.
  EXPECT_EQ(ListPath("apps", {{"names", "a,b"}}), "/v3/apps?names=a%2Cb&per_page=5000");
  // HasComma looks at the text as given, so an escaped %2C does not count.
  EXPECT_TRUE(HasComma("a,b"));
  EXPECT_FALSE(HasComma("a%2Cb"));
}

TEST(ResourcePathTest, TheGUIDIsOneSegment) {
  EXPECT_EQ(ResourcePath("service_instances", "6f1c-0b7e"), "/v3/service_instances/6f1c-0b7e");
  // "/", space, "?" and "#" are escaped so the GUID stays one segment. A space becomes %20 here
  // but "+" in a query value.
  EXPECT_EQ(ResourcePath("apps", "a/b c?d#e"), "/v3/apps/a%2Fb%20c%3Fd%23e");
}

TEST(PathOfLinkTest, OnlyAV3PathIsTaken) {
  // A link with a scheme and host keeps only its path and query. The cases refuse an empty link, a
  // host alone, "/v3" with nothing after it, v2 paths, v3 that is not the first segment,
  // scheme-relative and relative links, a dash-led word, ".." that climbs out of /v3, and
  // whitespace anywhere.
  struct Case {
    const char* link;
    std::optional<std::string> want;
  } cases[] = {
      {"https://api.example.com/v3/apps?page=2&per_page=5000", "/v3/apps?page=2&per_page=5000"},
      {"http://api.example.com:8080/v3/jobs/j1", "/v3/jobs/j1"},
      {"/v3/jobs/j1", "/v3/jobs/j1"},
      {"", std::nullopt},
      {"https://api.example.com", std::nullopt},
      {"https://api.example.com/", std::nullopt},
      {"https://api.example.com/v3", std::nullopt},
      {"https://api.example.com/v2/apps?page=2", std::nullopt},
      {"https://api.example.com/apps/v3/x", std::nullopt},
      {"//evil.example.com/v3/apps", std::nullopt},
      {"v3/apps", std::nullopt},
      {"-X", std::nullopt},
      {"/v3/../v2/apps", std::nullopt},
      {"/v3/apps/../../v2/apps", std::nullopt},
      {"/v3/apps?page=2 -X DELETE", std::nullopt},
      {"/v3/apps\n", std::nullopt},
      {"/v3/apps\t", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(PathOfLink(c.link), c.want) << c.link;
}

// A path that climbs out of /v3 at its end, and links of any scheme but http
// and https, are refused.
TEST(PathOfLinkTest, NoLinkLeavingTheAPIOrOfAnotherScheme) {
  // "/v3/.." ends outside /v3 even though it starts inside; ftp and file schemes are refused even
  // with a v3 path.
  for (const char* link : {"/v3/..", "https://api.example.com/v3/..?page=2",
                           "ftp://api.example.com/v3/apps", "file:///v3/apps"}) {
    EXPECT_EQ(PathOfLink(link), std::nullopt) << link;
  }
}

TEST(GUIDOfPathTest, TheLastSegmentOfAV2OrV3Path) {
  // A query, a fragment, a trailing slash and a scheme with host are dropped before the last
  // segment is taken. Empty text, "/" alone, or a word with no slash gives "".
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"/v3/service_instances/6f1c-0b7e", "6f1c-0b7e"},
      {"/v2/service_instances/6f1c-0b7e", "6f1c-0b7e"},
      {"/v2/service_instances/6f1c-0b7e?inline-relations-depth=1", "6f1c-0b7e"},
      {"/v3/service_instances/6f1c-0b7e/", "6f1c-0b7e"},
      {"/v3/service_instances/6f1c-0b7e#x", "6f1c-0b7e"},
      {"https://api.example.com/v3/service_instances/g", "g"},
      {"", ""},
      {"/", ""},
      {"6f1c-0b7e", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(GUIDOfPath(c.path), c.want) << c.path;
}

}  // namespace
}  // namespace zorvit::cf
