#include <gtest/gtest.h>

#include "json/json.h"
#include "uaa/client.h"
#include "uaa/scim.h"
#include "uaa/user.h"

namespace zorvit::uaa {
namespace {

json::Json Parse(const char* text) {
  return json::Json::parse(text);
}

TEST(ClientRecordTest, KeysInOrderEmptyOnesLeftOut) {
  Client client;
  EXPECT_EQ(json::Encode(ToJson(client)), "{}");

  client.ID = "app";
  client.Secret = "s<e>cret&";
  client.Name = "App";
  client.Scopes = {"a.read", ""};  // an empty element is still a value
  client.ResourceIDs = {"none"};
  client.GrantTypes = {"client_credentials"};
  client.Authorities = {"uaa.none"};
  client.AutoApprove = {"true"};
  client.RedirectURI = {"https://x/cb"};
  client.AccessTokenTimeout = 3600;
  client.RefreshTokenTimeout = -1;
  client.SignupRedirect = "https://x/signup";
  client.Action = "none";
  EXPECT_EQ(json::Encode(ToJson(client)),
            R"({"client_id":"app","client_secret":"s\u003ce\u003ecret\u0026","name":"App",)"
            R"("scope":["a.read",""],"resource_ids":["none"],)"
            R"("authorized_grant_types":["client_credentials"],"authorities":["uaa.none"],)"
            R"("autoapprove":["true"],"redirect_uri":["https://x/cb"],)"
            R"("access_token_validity":3600,"refresh_token_validity":-1,)"
            R"("signup_redirect_url":"https://x/signup","action":"none"})");
  EXPECT_EQ(json::Encode(ToJson(ClientFromJson(json::Json::parse(json::Encode(ToJson(client)))))),
            json::Encode(ToJson(client)));
}

TEST(ClientRecordTest, ReadsLeniently) {
  Client client = ClientFromJson(Parse(R"({
    "CLIENT_ID": "app", "name": 5, "scope": ["a", {"b": 1}, 2], "autoapprove": true,
    "authorities": "uaa.none", "access_token_validity": "3600", "refresh_token_validity": 1.5,
    "redirect_uri": ["https://x"], "lastModified": 1700000000000})"));
  EXPECT_EQ(client.ID, "app");
  EXPECT_EQ(client.Name, "");
  EXPECT_EQ(client.Scopes, (std::vector<std::string>{"a", "", ""}));
  EXPECT_TRUE(client.AutoApprove.empty());
  EXPECT_TRUE(client.Authorities.empty());
  EXPECT_EQ(client.AccessTokenTimeout, 0);
  EXPECT_EQ(client.RefreshTokenTimeout, 0);
  EXPECT_EQ(client.RedirectURI, (std::vector<std::string>{"https://x"}));
}

TEST(UserRecordTest, IdMetaAndNameAlwaysWritten) {
  User user;
  EXPECT_EQ(json::Encode(ToJson(user)), R"({"id":"","meta":{},"name":{}})");
  user.UserName = "u";
  user.Password = "p";
  EXPECT_EQ(json::Encode(ToJson(user)),
            R"({"id":"","meta":{},"userName":"u","password":"p","name":{}})");

  user.ID = "id1";
  user.Meta = {3, "2024-01-01", "2024-01-02"};
  user.Name = {"Bob", "Smith"};
  user.Emails = {{"b@x", true}, {"", false}};
  user.Groups = {"g"};
  user.Approval = {"a"};
  user.Phones = {{"555", false}};
  user.Active = true;
  user.Verified = true;
  user.Origin = "uaa";
  user.ZoneID = "z";
  user.PasswordLastModified = "2024-01-03";
  EXPECT_EQ(
      json::Encode(ToJson(user)),
      R"({"id":"id1","meta":{"version":3,"created":"2024-01-01","lastModified":"2024-01-02"},)"
      R"("userName":"u","password":"p","name":{"givenName":"Bob","familyName":"Smith"},)"
      R"("emails":[{"value":"b@x","primary":true},{}],"groups":["g"],"approval":["a"],)"
      R"("phoneNumbers":[{"value":"555"}],"active":true,"verified":true,"origin":"uaa",)"
      R"("zoneId":"z","passwordLastModified":"2024-01-03"})");
  EXPECT_EQ(json::Encode(ToJson(UserFromJson(json::Json::parse(json::Encode(ToJson(user)))))),
            json::Encode(ToJson(user)));
}

TEST(UserRecordTest, ReadsLeniently) {
  User user = UserFromJson(Parse(R"({
    "Id": "id1", "userName": "bob", "meta": "v3", "name": {"givenName": 1, "familyName": "S"},
    "groups": [{"display": "g1", "value": "x"}, {"display": "g2"}], "emails": ["b@x", {"value": "c@x"}],
    "phoneNumbers": {"value": "1"}, "active": "true", "verified": true, "approvals": []})"));
  EXPECT_EQ(user.ID, "id1");
  EXPECT_EQ(user.Meta.Version, 0);
  EXPECT_EQ(user.Name.GivenName, "");
  EXPECT_EQ(user.Name.FamilyName, "S");
  EXPECT_EQ(user.Groups, (std::vector<std::string>{"", ""}));
  ASSERT_EQ(user.Emails.size(), 2u);
  EXPECT_EQ(user.Emails[0].Value, "");
  EXPECT_EQ(user.Emails[1].Value, "c@x");
  EXPECT_TRUE(user.Phones.empty());
  EXPECT_EQ(user.Active, std::nullopt);
  EXPECT_EQ(user.Verified, true);
  EXPECT_EQ(json::Encode(ToJson(user)),
            R"({"id":"id1","meta":{},"userName":"bob","name":{"familyName":"S"},)"
            R"("emails":[{},{"value":"c@x"}],"groups":["",""],"verified":true})");
}

json::OrderedJson Ordered(const char* text) {
  return *json::ParseOrdered(text);
}

TEST(CarriedMembersTest, ClientGoesBackWithWhatItDoesNotModel) {
  const char* read = R"({"lastModified":17,"client_id":"app","autoapprove":true,)"
                     R"("scope":["openid"],"allowedproviders":["uaa","ldap"],"x":{"k":null},)"
                     R"("Name":"App","redirect_uri":["a",2]})";
  struct Case {
    const char* what;
    void (*change)(Client&);
    std::string body;
  } cases[] = {
      {"unchanged", [](Client&) {},
       R"({"client_id":"app","name":"App","scope":["openid"],"lastModified":17,)"
       R"("autoapprove":true,"allowedproviders":["uaa","ldap"],"x":{"k":null},)"
       R"("redirect_uri":["a",2]})"},
      // A field read with another type gives way once it is changed; a list
      // that only grew keeps what it read as it came.
      {"changed",
       [](Client& c) {
         c.Scopes.push_back("a.read");
         c.AutoApprove = {"openid"};
         c.RedirectURI.push_back("b");
       },
       R"({"client_id":"app","name":"App","scope":["openid","a.read"],"autoapprove":["openid"],)"
       R"("redirect_uri":["a",2,"b"],"lastModified":17,"allowedproviders":["uaa","ldap"],)"
       R"("x":{"k":null}})"},
  };
  for (const Case& c : cases) {
    Client client = ClientFromJson(Ordered(read));
    c.change(client);
    EXPECT_EQ(json::Encode(BodyJson(client)), c.body) << c.what;
  }
  // What is shown holds the modeled members only.
  EXPECT_EQ(json::Encode(ToJson(ClientFromJson(Ordered(read)))),
            R"({"client_id":"app","name":"App","scope":["openid"],"redirect_uri":["a",""]})");
}

TEST(CarriedMembersTest, UserAndItsNestedRecordsGoBackWithWhatTheyDoNotModel) {
  User user = UserFromJson(Ordered(R"({
    "id": "u1", "externalId": "cn=alice", "meta": {"version": 5, "attributes": ["x"]},
    "userName": "alice", "name": {"givenName": "Alice", "familyName": "L", "formatted": "A L"},
    "emails": [{"value": "a@x", "primary": true, "type": "work"}],
    "groups": [{"value": "g-1", "display": "uaa.user", "type": "DIRECT"}],
    "approvals": [], "active": true, "schemas": ["urn:scim:schemas:core:1.0"]})"));
  user.Name.FamilyName = "Hargreaves";
  EXPECT_EQ(json::Encode(BodyJson(user)),
            R"({"id":"u1","meta":{"version":5,"attributes":["x"]},"userName":"alice",)"
            R"("name":{"givenName":"Alice","familyName":"Hargreaves","formatted":"A L"},)"
            R"("emails":[{"value":"a@x","primary":true,"type":"work"}],"active":true,)"
            R"("externalId":"cn=alice",)"
            R"("groups":[{"value":"g-1","display":"uaa.user","type":"DIRECT"}],)"
            R"("approvals":[],"schemas":["urn:scim:schemas:core:1.0"]})");
  EXPECT_EQ(json::Encode(ToJson(user)),
            R"({"id":"u1","meta":{"version":5},"userName":"alice",)"
            R"("name":{"givenName":"Alice","familyName":"Hargreaves"},)"
            R"("emails":[{"value":"a@x","primary":true}],"groups":[""],"active":true})");
  // New values replace a carried list whole, their own records carrying nothing.
  user.Emails = {{"b@x", false}};
  EXPECT_EQ(json::Encode(BodyJson(user)).find("work"), std::string::npos);
}

TEST(CarriedMembersTest, OnlyModeledMembersOfTheirTypesGoBackAsTheyWereWritten) {
  // Empty values, folded key names and nested records of the expected types:
  // the body is the record's own encoding, byte for byte.
  const char* clients[] = {
      R"({"client_id":"app","SCOPE":["a"],"name":"","authorities":[],"access_token_validity":0})",
      R"({"client_id":"app","scope":["a.read",""],"access_token_validity":9223372036854775807})",
  };
  for (const char* text : clients) {
    Client client = ClientFromJson(Ordered(text));
    EXPECT_EQ(json::Encode(BodyJson(client)), json::Encode(ToJson(client))) << text;
  }
  const char* users[] = {
      R"({"id":"u1","meta":{"version":2},"userName":"bob","name":{},"emails":[{"value":"b@x"}],)"
      R"("groups":[],"active":true,"verified":true,"phoneNumbers":[{"value":"1","primary":false}]})",
      R"({"userName":"bob","PASSWORD":"pw"})",
  };
  for (const char* text : users) {
    User user = UserFromJson(Ordered(text));
    EXPECT_EQ(json::Encode(BodyJson(user)), json::Encode(ToJson(user))) << text;
  }
}

// The server takes a state left out of a write for true: a deactivated or
// unverified account must go back saying so, while a new account sends none.
TEST(UserRecordTest, AccountStatesGoBackAsReadFalseIncluded) {
  struct Case {
    const char* read;
    const char* body;   // the states in the body, in order
    const char* shown;  // the states shown
  } cases[] = {
      {R"("active":false,"verified":false)", R"("active":false,"verified":false)", ""},
      {R"("active":false,"verified":true)", R"("active":false,"verified":true)",
       R"("verified":true)"},
      {R"("active":true,"verified":false)", R"("active":true,"verified":false)",
       R"("active":true)"},
      {R"("active":true,"verified":true)", R"("active":true,"verified":true)",
       R"("active":true,"verified":true)"},
      // Not read: nothing to send back. Read with another type: sent as read.
      {R"("verified":false)", R"("verified":false)", ""},
      {R"("active":"false","verified":0)", R"("active":"false","verified":0)", ""},
  };
  for (const Case& c : cases) {
    User user = UserFromJson(*json::ParseOrdered(std::string(R"({"id":"u1",)") + c.read + "}"));
    user.Name.GivenName = "Al";  // an update
    EXPECT_EQ(json::Encode(BodyJson(user)),
              std::string(R"({"id":"u1","meta":{},"name":{"givenName":"Al"},)") + c.body + "}")
        << c.read;
    EXPECT_EQ(json::Encode(ToJson(user)),
              std::string(R"({"id":"u1","meta":{},"name":{"givenName":"Al"})") +
                  (*c.shown ? std::string(",") + c.shown : std::string()) + "}")
        << c.read;
  }
  EXPECT_EQ(json::Encode(BodyJson(User{})), R"({"id":"","meta":{},"name":{}})");
}

// What zorvit does not read as its own goes back as its text came, even
// where no parsed value could hold it; blanks between tokens are dropped.
TEST(CarriedMembersTest, CarriedMembersGoBackAsTheirTextCame) {
  struct Case {
    const char* member;  // as received
    const char* sent;
  } cases[] = {
      {R"("x": 1e400)", R"("x":1e400)"},
      {R"("x": -1E+400)", R"("x":-1E+400)"},
      {R"("x": 123456789012345678901234567890)", R"("x":123456789012345678901234567890)"},
      {R"("x": 18446744073709551616)", R"("x":18446744073709551616)"},
      {R"("x": 1.0)", R"("x":1.0)"},
      {R"("x": 0.10000000000000000000001)", R"("x":0.10000000000000000000001)"},
      {R"("x": "\ud800 lone")", R"("x":"\ud800 lone")"},
      {R"("x": "a\/b \u0041 <&> ")", R"("x":"a\/b \u0041 <&> ")"},
      {R"("x": { "deep": [ 1e400, "\udc00" ] , "k" : null })",
       R"("x":{"deep":[1e400,"\udc00"],"k":null})"},
      // Modeled members of another type stand in for their field as read.
      {R"("access_token_validity": 123456789012345678901234567890)",
       R"("access_token_validity":123456789012345678901234567890)"},
      {R"("refresh_token_validity": 1e400)", R"("refresh_token_validity":1e400)"},
      // A name written twice holds the value read last.
      {R"("x": 1e400, "\u0078": 2e400)", R"("x":2e400)"},
  };
  for (const Case& c : cases) {
    std::string text = std::string(R"({"client_id": "app", )") + c.member + "}";
    Client client = ClientFromJson(*json::ParseOrdered(text), text);
    EXPECT_EQ(json::Encode(BodyJson(client)), std::string(R"({"client_id":"app",)") + c.sent + "}")
        << c.member;
  }
  // Nested records carry theirs the same way, in a user's update.
  std::string text =
      R"({"id": "u1", "meta": {"version": 1, "x": 1e400}, "name": {"givenName": "A", )"
      R"("honorificPrefix": "\ud800"}, "emails": [{"value": "a@x", "n": 1E999}], "big": 1e400})";
  User user = UserFromJson(*json::ParseOrdered(text), text);
  user.Name.FamilyName = "B";
  EXPECT_EQ(json::Encode(BodyJson(user)),
            R"({"id":"u1","meta":{"version":1,"x":1e400},)"
            R"("name":{"givenName":"A","familyName":"B","honorificPrefix":"\ud800"},)"
            R"("emails":[{"value":"a@x","n":1E999}],"big":1e400})");
}

// A list that only grew at its end keeps the elements it read as they came;
// one changed otherwise is sent as it now stands.
TEST(CarriedMembersTest, AListThatOnlyGrewKeepsItsElementsAsRead) {
  std::string text =
      R"({"client_id":"app","authorities":["uaa.none", 5, null, {"k": 1e400}],"scope":[true]})";
  struct Case {
    const char* what;
    void (*change)(Client&);
    std::string body;
  } cases[] = {
      {"grown",
       [](Client& c) {
         c.Authorities.push_back("zones.read");
         c.Scopes.push_back("openid");
       },
       R"({"client_id":"app","scope":[true,"openid"],)"
       R"("authorities":["uaa.none",5,null,{"k":1e400},"zones.read"]})"},
      {"replaced", [](Client& c) { c.Authorities = {"a"}; },
       R"({"client_id":"app","authorities":["a"],"scope":[true]})"},
      {"changed inside",
       [](Client& c) {
         c.Authorities[1] = "b";
         c.Authorities.push_back("c");
       },
       R"({"client_id":"app","authorities":["uaa.none","b","","","c"],"scope":[true]})"},
  };
  for (const Case& c : cases) {
    Client client = ClientFromJson(*json::ParseOrdered(text), text);
    c.change(client);
    EXPECT_EQ(json::Encode(BodyJson(client)), c.body) << c.what;
  }
}

TEST(ResourcesTest, ListOnlyWhenResourcesIsAnArray) {
  EXPECT_FALSE(ClientResourcesFromJson(Parse(R"({"totalResults":0})")).Clients);
  EXPECT_FALSE(ClientResourcesFromJson(Parse(R"({"resources":null})")).Clients);
  EXPECT_FALSE(ClientResourcesFromJson(Parse(R"({"resources":{}})")).Clients);
  EXPECT_FALSE(ClientResourcesFromJson(Parse(R"([])")).Clients);
  auto empty = ClientResourcesFromJson(Parse(R"({"resources":[]})")).Clients;
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  auto users = UserResourcesFromJson(Parse(R"({"Resources":[{"userName":"a"},7]})")).Users;
  ASSERT_TRUE(users);
  ASSERT_EQ(users->size(), 2u);
  EXPECT_EQ((*users)[0].UserName, "a");
  EXPECT_EQ((*users)[1].UserName, "");
}

TEST(ScimTest, ErrorAnswers) {
  struct Case {
    std::string body;
    std::optional<std::string> description;
  } cases[] = {
      {R"({"error":"invalid_client","error_description":"No client"})", "No client"},
      {R"({"error":"x"})", ""},
      {R"({})", ""},
      {R"({"ERROR_DESCRIPTION":"folded","error":null})", "folded"},
      {R"({"error_description":5})", std::nullopt},
      {R"({"error":["x"]})", std::nullopt},
      {R"({"error_description":"a"} trailing)", std::nullopt},
      {R"(null)", std::nullopt},
      {R"([])", std::nullopt},
      {"<html>Not found</html>", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    auto error = DecodeScimError(c.body);
    EXPECT_EQ(error ? std::optional<std::string>(error->Description) : std::nullopt, c.description)
        << c.body;
  }
}

TEST(ScimTest, PagingQueryAndFilter) {
  EXPECT_EQ(PagingQuery(0, 100), "?count=100");
  EXPECT_EQ(PagingQuery(11, 10), "?startIndex=11&count=10");
  EXPECT_EQ(PagingQuery(0, 0), "");
  EXPECT_EQ(PagingQuery(5, 0), "?startIndex=5");
  EXPECT_EQ(PagingQuery(-3, -1), "");
  EXPECT_EQ(PagingQuery(1, 1), "?startIndex=1&count=1");

  EXPECT_EQ(UserNameFilter("bob"), R"(userName eq "bob")");
  EXPECT_EQ(UserNameFilter(R"(a "b\c)"), R"(userName eq "a \"b\\c")");
  EXPECT_EQ(UserNameFilter(""), R"(userName eq "")");
}

}  // namespace
}  // namespace zorvit::uaa
