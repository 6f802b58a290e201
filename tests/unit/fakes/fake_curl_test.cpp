/*
 * Tests FakeCurl. A path's list is one table entry serving both list reads, every read is recorded
 * in order, and an unexpected read or any write adds a non-fatal failure.
 */
#include "fakes/fake_curl.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zorvit::fakes {
namespace {

// The URL is derived from the GUID, so an item reads back as a triple of name, GUID and URL;
// Named("dev", "s1") gives "/v3/spaces/s1".
cf::CurlResource Named(const std::string& name, const std::string& guid) {
  cf::CurlResource resource;
  resource.Name = name;
  resource.GUID = guid;
  resource.URL = "/v3/spaces/" + guid;
  return resource;
}

TEST(FakeCurlTest, ItemsAndResourcesOfAPathAreOneAnswer) {
  FakeCurl curl;
  curl.lists["/v3/spaces"] = std::vector<cf::CurlResource>{Named("dev", "s1"), Named("prod", "s2")};
  curl.lists["/v3/failed"] = std::nullopt;
  curl.resources["/v3/spaces/s1"] = Named("dev", "s1");
  curl.resources["/v3/spaces/gone"] = std::nullopt;

  EXPECT_EQ(curl.GetItems("/v3/spaces"),
            (cf::ItemList{{"dev", "s1", "/v3/spaces/s1"}, {"prod", "s2", "/v3/spaces/s2"}}));
  EXPECT_EQ(curl.GetResources("/v3/spaces")->size(), 2u);
  EXPECT_EQ(curl.GetItem("/v3/spaces/s1"), (cf::Item{"dev", "s1", "/v3/spaces/s1"}));
  // A failed call stays apart from an empty answer.
  EXPECT_EQ(curl.GetItems("/v3/failed"), std::nullopt);
  EXPECT_EQ(curl.GetItem("/v3/spaces/gone"), std::nullopt);
  // Each read records its path once, failed reads included, even though GetItems and GetItem go
  // through GetResources and GetResource.
  EXPECT_EQ(curl.asked, (std::vector<std::string>{"/v3/spaces", "/v3/spaces", "/v3/spaces/s1",
                                                  "/v3/failed", "/v3/spaces/gone"}));
}

// Each call both fails the test and returns a failure, so the inner expectation is checked inside
// EXPECT_NONFATAL_FAILURE. Writes are not recorded in `asked`.
TEST(FakeCurlTest, AReadNobodyExpectedAndEveryWriteFailTheTest) {
  FakeCurl curl;
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(curl.GetItems("/v3/apps"), std::nullopt),
                          "nobody expected a read of the list \"/v3/apps\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_EQ(curl.GetResource("/v3/apps/a1"), std::nullopt),
                          "nobody expected a read of the resource \"/v3/apps/a1\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(curl.PostItem("/v3/apps", "{}").ok()),
                          "unexpected write to \"/v3/apps\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(curl.PostResource("/v3/apps", "{}").second.ok()),
                          "unexpected write to \"/v3/apps\"");
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(curl.Delete("/v3/apps/a1").ok()),
                          "unexpected write to \"/v3/apps/a1\"");
  EXPECT_EQ(curl.asked, (std::vector<std::string>{"/v3/apps", "/v3/apps/a1"}));
}

}  // namespace
}  // namespace zorvit::fakes
