#include <gtest/gtest.h>

#include "json/json.h"
#include "uaa/group.h"
#include "uaa/scim.h"

namespace zorvit::uaa {
namespace {

TEST(GroupRecordTest, KeysInOrderEmptyOnesLeftOut) {
  Group group;
  group.DisplayName = "asset.zones.1.user";
  EXPECT_EQ(json::Encode(ToJson(group)), R"({"displayName":"asset.zones.1.user"})");

  group.ID = "g-1";
  group.Meta = {3, "2026-01-01", ""};
  group.Description = "<zone> & co";
  group.Members = {{"uaa", "USER", "u-1"}, {"", "", "u-2"}};
  group.ZoneID = "uaa";
  std::string encoded = json::Encode(ToJson(group));
  EXPECT_EQ(encoded,
            R"({"id":"g-1","meta":{"version":3,"created":"2026-01-01"},)"
            R"("displayName":"asset.zones.1.user","description":"\u003czone\u003e \u0026 co",)"
            R"("members":[{"origin":"uaa","type":"USER","value":"u-1"},{"value":"u-2"}],)"
            R"("zoneId":"uaa"})");
  EXPECT_EQ(json::Encode(ToJson(GroupFromJson(json::OrderedJson::parse(encoded)))), encoded);
}

TEST(GroupRecordTest, ReadsLeniently) {
  GroupResources read = GroupResourcesFromJson(json::Json::parse(R"({"resources": [
    {"ID": "g-1", "DisplayName": "readers", "description": 5, "meta": "old",
     "members": [{"value": "u-1", "type": "USER"}, "u-2", {"value": 7}],
     "schemas": ["urn:scim:schemas:core:1.0"]},
    "not a group"]})"));
  ASSERT_TRUE(read.Groups);
  ASSERT_EQ(read.Groups->size(), 2u);
  const Group& group = read.Groups->front();
  EXPECT_EQ((std::vector<std::string>{group.ID, group.DisplayName, group.Description}),
            (std::vector<std::string>{"g-1", "readers", ""}));
  EXPECT_EQ(group.Meta.Version, 0);
  ASSERT_EQ(group.Members.size(), 3u);
  EXPECT_EQ((std::vector<std::string>{group.Members[0].Value, group.Members[0].Type,
                                      group.Members[1].Value, group.Members[2].Value}),
            (std::vector<std::string>{"u-1", "USER", "", ""}));
  EXPECT_EQ(json::Encode(ToJson(read.Groups->back())), "{}");
  EXPECT_FALSE(GroupResourcesFromJson(json::Json::parse(R"({"totalResults": 0})")).Groups);
}

TEST(EqualsFilterTest, QuotesTheValueAsASCIMString) {
  EXPECT_EQ(EqualsFilter("displayName", "zone.user"), R"(displayName eq "zone.user")");
  EXPECT_EQ(EqualsFilter("displayName", R"(a "b" \c)"), R"(displayName eq "a \"b\" \\c")");
}

}  // namespace
}  // namespace zorvit::uaa
