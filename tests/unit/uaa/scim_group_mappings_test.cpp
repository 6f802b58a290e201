/*
 * Tests the external-group mapping calls against a fake SCIM client that answers the general
 * request from a per-test function and records each request it sees. Mapping always lists the
 * zone's mappings first and then posts. Its outcome of "already so" comes from a normalized match
 * in that listing or from a 409 refusal of the post. Unmapping builds one DELETE path of escaped
 * segments and treats only the server's own 404 as a missing mapping, and listing follows pages.
 * Each case builds a fresh server, so recorded requests never carry over between cases.
 */
#include "uaa/scim_group_mappings.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "uaa/request_only_scim.h"

namespace zorvit::uaa {
namespace {

// A SCIM client whose general request answers from `answer`, recording each
// request as "METHOD PATH BODY"; the named operations are not expected.
class MappingServer : public RequestOnlyScim {
 public:
  // Set by each test. It gets the method and the path, so one function can give the listing to GET
  // and a different answer to POST or DELETE.
  std::function<ScimResponse(const std::string& method, const std::string& path)> answer;
  // Each entry is "METHOD PATH", plus " BODY" when a body was sent. Tests can then compare whole
  // requests, including the encoded JSON body, in the order they were made.
  std::vector<std::string> requests;

  ScimResponse Request(const std::string& method, const std::string& path,
                       const std::optional<json::OrderedJson>& body,
                       const std::map<std::string, std::string>& headers) override {
    // The mapping calls send no extra headers, so any header fails the test here.
    EXPECT_TRUE(headers.empty());
    requests.push_back(method + " " + path + (body ? " " + json::Encode(*body) : ""));
    return answer(method, path);
  }
};

// An answer as the SCIM client gives it: a status of 400 or more is an error.
ScimResponse Answer(int status, const std::string& body) {
  // A default status is success. Only a status of 400 or more gets the error text, so the "group
  // gone" case expects exactly "Invalid status response: 404".
  base::Status error;
  if (status >= 400) error = base::Error{"Invalid status response: " + std::to_string(status)};
  return {status, body, error};
}

// A listing of the zone's mappings that is one page long: none, or `resource`.
std::string Listing(const std::string& resource) {
  // Listing("") gives {"resources":[],"startIndex":1,"totalResults":0}, a whole empty list in one
  // page, so no second listing request is needed.
  return R"({"resources":[)" + resource + R"(],"startIndex":1,"totalResults":)" +
         (resource.empty() ? "0" : "1") + "}";
}

// A mapping the zone already holds: group g1 to cn=ops,dc=x from ldap. It serves both as a listing
// entry and as the body of a 201 answer.
constexpr const char* kOps =
    R"({"groupId":"g1","displayName":"ops","externalGroup":"cn=ops,dc=x","origin":"ldap"})";

// Folds a result into one string, so a case's expected outcome, error text included, is checked
// with a single compare.
std::string Describe(const base::Result<MemberChange>& result) {
  if (!result) return "error: " + result.error();
  return *result == MemberChange::kChanged ? "changed" : "already so";
}

// In these cases the listing says "already so" only when the group, the origin and the trimmed,
// lower-cased external group all match. A refused listing does not stop the post, a 409 on the
// post means the mapping is held, and a 404 is an error. Every case sends exactly two requests.
TEST(GroupMappingsTest, MapAlwaysPostsAndTellsAMappingHeldBeforeFromTheListing) {
  struct Case {
    std::string name;
    GroupMapping mapping;
    ScimResponse listing;
    ScimResponse posted;
    std::string outcome;
  };
  // The post answer for the cases where the listing alone decides the outcome.
  ScimResponse created = Answer(201, kOps);
  std::vector<Case> cases = {
      {"new", {"g1", "", "cn=dev,dc=x", "ldap"}, Answer(200, Listing(kOps)), created, "changed"},
      // The server keeps the external group trimmed and in lower case.
      {"held in another case",
       {"g1", "", " CN=Ops,DC=x ", "ldap"},
       Answer(200, Listing(kOps)),
       created,
       "already so"},
      {"held for another origin",
       {"g1", "", "cn=ops,dc=x", "corp-saml"},
       Answer(200, Listing(kOps)),
       created,
       "changed"},
      {"held for another group",
       {"g2", "", "cn=ops,dc=x", "ldap"},
       Answer(200, Listing(kOps)),
       created,
       "changed"},
      {"listing refused", {"g1", "", "cn=ops,dc=x", "ldap"}, Answer(403, "{}"), created, "changed"},
      {"duplicate refused",
       {"g1", "", "cn=dev,dc=x", "ldap"},
       Answer(200, Listing("")),
       Answer(409, R"({"error":"scim"})"),
       "already so"},
      {"group gone",
       {"g1", "", "cn=dev,dc=x", "ldap"},
       Answer(200, Listing("")),
       Answer(404, R"({"error":"scim"})"),
       "error: Invalid status response: 404"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MappingServer server;
    // Captures the case by reference. GET gets the case's listing, and any other method gets its
    // post answer.
    server.answer = [&](const std::string& method, const std::string&) {
      return method == "GET" ? c.listing : c.posted;
    };
    EXPECT_EQ(Describe(MapExternalGroup(server, c.mapping)), c.outcome);
    // ASSERT ends the case before requests[1] is indexed when fewer than two requests were sent.
    ASSERT_EQ(server.requests.size(), 2u);
    EXPECT_EQ(server.requests[0], "GET /Groups/External?count=100");
    // The body is groupId, externalGroup and origin in that order. The external group is sent
    // exactly as given, so " CN=Ops,DC=x " stays untrimmed, and the mapping's second field is
    // never sent.
    EXPECT_EQ(server.requests[1],
              "POST /Groups/External " +
                  json::Encode(json::OrderedJson{{"groupId", c.mapping.GroupID},
                                                 {"externalGroup", c.mapping.ExternalGroup},
                                                 {"origin", c.mapping.Origin}}));
  }
}

// Each of groupId, externalGroup and origin is escaped as a single path segment: a space becomes
// %20, '=' becomes %3D, ',' becomes %2C and '/' becomes %2F. The slash in "OU=a/b" therefore
// cannot split the path, and the mapping's second field, "ignored", never appears.
TEST(GroupMappingsTest, UnmapDeletesByPathSegmentsAndReadsOnlyTheServersNotFound) {
  GroupMapping mapping{"g 1", "ignored", "CN=Ops Team,OU=a/b,DC=example", "corp-saml"};
  struct Case {
    ScimResponse answer;
    std::string outcome;
  };
  // Only a 404 whose JSON error is "scim" counts as already unmapped. A 404 with another error
  // value, an HTML page, or a 403 stays an error.
  std::vector<Case> cases = {
      {Answer(200, kOps), "changed"},
      {Answer(404, R"({"error":"scim","message":"The mapping does not exist"})"), "already so"},
      // A 404 that is not the server's own answer is no missing mapping.
      {Answer(404, R"({"error":"not_found"})"), "error: Invalid status response: 404"},
      {Answer(404, "<html>Not Found</html>"), "error: Invalid status response: 404"},
      {Answer(403, R"({"error":"insufficient_scope"})"), "error: Invalid status response: 403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.body);
    MappingServer server;
    // Every request gets the same answer. The check below shows that exactly one DELETE is sent
    // whatever the answer is.
    server.answer = [&](const std::string&, const std::string&) { return c.answer; };
    EXPECT_EQ(Describe(UnmapExternalGroup(server, mapping)), c.outcome);
    EXPECT_EQ(server.requests,
              std::vector<std::string>{"DELETE /Groups/External/groupId/g%201/externalGroup/"
                                       "CN%3DOps%20Team%2COU%3Da%2Fb%2CDC%3Dexample/origin/"
                                       "corp-saml"});
  }
}

// The first page holds one record, with itemsPerPage 1 and totalResults 2, so the next request
// starts at 2 (start 1 plus one record read). On the second page externalGroup is the number 7;
// that field comes back empty and ToJson leaves it out, without failing the listing.
TEST(GroupMappingsTest, ListingReadsEveryPageOfEveryGroup) {
  MappingServer server;
  server.answer = [](const std::string&, const std::string& path) {
    if (path == "/Groups/External?count=100") {
      return Answer(200, R"({"resources":[)" + std::string(kOps) +
                             R"(],"startIndex":1,"itemsPerPage":1,"totalResults":2})");
    }
    return Answer(200, R"({"resources":[{"groupId":"g2","externalGroup":7}],"totalResults":2})");
  };
  auto mappings = ListGroupMappings(server);
  ASSERT_TRUE(mappings);
  // The first ASSERT checks that the call succeeded, the second that a list came back rather than
  // none.
  ASSERT_TRUE(*mappings);
  json::OrderedJson shown = json::OrderedJson::array();
  for (const GroupMapping& mapping : **mappings) shown.push_back(ToJson(mapping));
  EXPECT_EQ(json::Encode(shown), "[" + std::string(kOps) + R"(,{"groupId":"g2"}])");
  EXPECT_EQ(server.requests,
            (std::vector<std::string>{"GET /Groups/External?count=100",
                                      "GET /Groups/External?startIndex=2&count=100"}));
}

}  // namespace
}  // namespace zorvit::uaa
