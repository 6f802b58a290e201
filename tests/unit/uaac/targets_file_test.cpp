/*
 * Checks the JSON form of the targets file in both directions. EncodeTargets writes a two-space
 * indented array with keys in a fixed order and empty fields left out. DecodeTargets reads that
 * text back, matching keys without regard to case, skipping unknown ones, and refusing text of the
 * wrong shape. SampleTargets supplies one target with two contexts and one with none, so both
 * nested and bare records are covered.
 */
#include "uaac/targets_file.h"

#include <gtest/gtest.h>

namespace zorvit::uaac {
namespace {

// The Admin key and the <, > and & in its access token are there to show byte-order sorting of
// context keys and escaping.
std::vector<Target> SampleTargets() {
  Target uaa;
  uaa.TargetURL = "https://uaa.example.com";
  uaa.CfInstanceURL = "/v2/service_instances/i1";
  uaa.Current = true;
  Context bob;
  bob.ID = "j1";
  bob.UserID = "u1";
  bob.UserName = "bob";
  bob.ClientID = "app";
  bob.Access = "t1";
  bob.Refresh = "r1";
  bob.Type = "bearer";
  uaa.Contexts["bob"] = bob;
  Context admin;
  admin.ID = "j2";
  admin.ClientID = "Admin";
  admin.Access = "a<b>&c";
  admin.Type = "bearer";
  admin.Scopes = {"uaa.admin", "scim.read"};
  admin.Current = true;
  uaa.Contexts["Admin"] = admin;

  Target other;
  other.TargetURL = "https://other.example.com";
  other.CaCertFilePath = "/tmp/ca.pem";
  other.SkipSsl = true;
  return {uaa, other};
}

// bob's Current is false and so is left out, and the second target writes no contexts key at all.
TEST(TargetsFileTest, EncodesTheArrayIndentedWithKeysInOrderAndEmptyValuesLeftOut) {
  // Context keys in byte order (upper case before lower case), "<", ">" and
  // "&" escaped, no line feed after the closing bracket.
  EXPECT_EQ(EncodeTargets(SampleTargets()),
            "[\n"
            "  {\n"
            "    \"url\": \"https://uaa.example.com\",\n"
            "    \"cf_url\": \"/v2/service_instances/i1\",\n"
            "    \"current\": true,\n"
            "    \"contexts\": {\n"
            "      \"Admin\": {\n"
            "        \"jti\": \"j2\",\n"
            "        \"client_id\": \"Admin\",\n"
            "        \"access_token\": \"a\\u003cb\\u003e\\u0026c\",\n"
            "        \"token_type\": \"bearer\",\n"
            "        \"scope\": [\n"
            "          \"uaa.admin\",\n"
            "          \"scim.read\"\n"
            "        ],\n"
            "        \"current\": true\n"
            "      },\n"
            "      \"bob\": {\n"
            "        \"jti\": \"j1\",\n"
            "        \"user_id\": \"u1\",\n"
            "        \"user_name\": \"bob\",\n"
            "        \"client_id\": \"app\",\n"
            "        \"access_token\": \"t1\",\n"
            "        \"refresh_token\": \"r1\",\n"
            "        \"token_type\": \"bearer\"\n"
            "      }\n"
            "    }\n"
            "  },\n"
            "  {\n"
            "    \"url\": \"https://other.example.com\",\n"
            "    \"ca_cert\": \"/tmp/ca.pem\",\n"
            "    \"skip_ssl_validation\": true\n"
            "  }\n"
            "]");
}

TEST(TargetsFileTest, EncodesAnEmptyStoreAndEmptyRecords) {
  EXPECT_EQ(EncodeTargets({}), "[]");
  Target bare;
  bare.Contexts["x"] = Context{};
  // A context with no fields still appears as {} because its key is kept.
  EXPECT_EQ(EncodeTargets({bare}), "[\n  {\n    \"contexts\": {\n      \"x\": {}\n    }\n  }\n]");
}

TEST(TargetsFileTest, DecodesWhatItEncodes) {
  auto decoded = DecodeTargets(EncodeTargets(SampleTargets()));
  ASSERT_TRUE(decoded);
  // Re-encoding the decoded list must give the same text, which shows that every field survives
  // the round trip.
  EXPECT_EQ(EncodeTargets(*decoded), EncodeTargets(SampleTargets()));
  ASSERT_EQ(decoded->size(), 2u);
  const Context& admin = decoded->at(0).Contexts.at("Admin");
  // The escaped characters come back as the plain ones.
  EXPECT_EQ(admin.Access, "a<b>&c");
  EXPECT_EQ(admin.Scopes, (std::vector<std::string>{"uaa.admin", "scim.read"}));
  EXPECT_TRUE(admin.Current);
  EXPECT_TRUE(decoded->at(1).SkipSsl);
}

TEST(TargetsFileTest, MatchesKeysWithoutRegardToCaseAndIgnoresUnknownOnes) {
  auto decoded = DecodeTargets(
      R"([{"URL":"https://u","Current":true,"extra":[1],"Contexts":{"bob":{"User_Name":"bob","SCOPE":["a",null],"current":true}}}])");
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 1u);
  EXPECT_EQ(decoded->at(0).TargetURL, "https://u");
  EXPECT_TRUE(decoded->at(0).Current);
  EXPECT_EQ(decoded->at(0).Contexts.at("bob").UserName, "bob");
  // A null inside the scope array becomes an empty string rather than failing the file.
  EXPECT_EQ(decoded->at(0).Contexts.at("bob").Scopes, (std::vector<std::string>{"a", ""}));
}

TEST(TargetsFileTest, AFileOfTheWrongShapeIsNotUsed) {
  for (const char* text : {
           "",
           "not json",
           "{}",
           R"("[]")",
           R"([1])",
           R"([{"url":1}])",
           R"([{"current":"true"}])",
           R"([{"contexts":[]}])",
           R"([{"contexts":{"a":{"scope":"one"}}}])",
           R"([{"contexts":{"a":{"scope":[1]}}}])",
           R"([{"contexts":{"a":{"current":1}}}])",
           R"([{"url":"a"}] trailing)",
       }) {
    // A non-array top level, any field of the wrong JSON type and text after the array each reject
    // the whole file.
    EXPECT_FALSE(DecodeTargets(text)) << text;
  }
}

// A bare null reads as an empty list, and a null field reads as its default.
TEST(TargetsFileTest, NullStandsForNothing) {
  auto empty = DecodeTargets("null");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto nulls = DecodeTargets(R"([{"url":null,"contexts":null,"current":null}])");
  ASSERT_TRUE(nulls);
  ASSERT_EQ(nulls->size(), 1u);
  EXPECT_EQ(nulls->at(0).TargetURL, "");
  EXPECT_TRUE(nulls->at(0).Contexts.empty());
}

}  // namespace
}  // namespace zorvit::uaac
