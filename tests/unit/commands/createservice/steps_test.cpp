/*
 * Tests the create-service provisioning steps: creating or updating the OAuth client, checking or
 * asking for its ID and secret, logging in to the UAA target as admin, and reading required values
 * from the instance credentials. The fixture replaces five globals with fakes for its lifetime:
 * the UI, the UAA targets, the SCIM factory, the token issuer factory and the UAA helper. Its
 * accessors cast them back to inspect calls. A step that fails records a message in the fake UI
 * and throws base::QuietExit, which Runs turns into false.
 */
#include "commands/createservice/steps.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/flag_parser.h"
#include "commands/createservice/create_service_command.h"
#include "fakes/fake_scim.h"
#include "fakes/fake_targets.h"
#include "fakes/fake_token_issuer.h"
#include "fakes/fake_uaa_helper.h"
#include "fakes/fake_ui.h"
#include "global/global.h"

namespace zorvit::commands::createservice {
namespace {

using fakes::FakeScim;
using fakes::FakeScimFactory;
using fakes::FakeTargets;
using fakes::ScimRecord;
namespace lib = zorvit::uaa;
using fakes::FakeTokenIssuerFactory;
using fakes::FakeUaaHelper;

// Each item holds a name, a GUID and a /v3 URL; the other item differs in all three.
const cf::Item kUaaItem{"my-uaa", "uaa-guid", "/v3/service_instances/uaa-guid"};
const cf::Item kOtherUaaItem{"other-uaa", "other-guid", "/v3/service_instances/other-guid"};
constexpr const char* kUaaURL = "https://uaa.example.com";

// Serializes a client as it was written, so tests compare the whole request body.
std::string Encoded(const lib::Client& client) {
  return json::Encode(lib::ToJson(client));
}

class StepsTest : public ::testing::Test {
 protected:
  StepsTest()
      : ui_(global::UI, std::make_unique<fakes::FakeUI>()),
        targets_(uaac::Targets, std::make_unique<FakeTargets>()),
        scimFactory_(zorvit::uaa::ScimFactory, std::make_unique<FakeScimFactory>()),
        issuers_(lib::TokenIssuerFactory, std::make_unique<FakeTokenIssuerFactory>()),
        uaaHelper_(helpers::Uaa, std::make_unique<FakeUaaHelper>()) {
    // The credentials hold the URL that targets and logins are expected to use.
    uaaHelper().instance = {kUaaItem, json::Json{{"uri", kUaaURL}, {"issuerId", "issuer"}}};
  }

  // These casts are valid only while the fixture's replacements are installed.
  fakes::FakeUI& ui() { return static_cast<fakes::FakeUI&>(*global::UI); }
  FakeTargets& targets() { return static_cast<FakeTargets&>(*uaac::Targets); }
  FakeScimFactory& scimFactory() {
    return static_cast<FakeScimFactory&>(*zorvit::uaa::ScimFactory);
  }
  // The fake server's clients and what it was asked.
  ScimRecord& server() { return *scimFactory().record; }
  FakeTokenIssuerFactory& issuers() {
    return static_cast<FakeTokenIssuerFactory&>(*lib::TokenIssuerFactory);
  }
  FakeUaaHelper& uaaHelper() { return static_cast<FakeUaaHelper&>(*helpers::Uaa); }

  // The context of `create-service WORDS...` as the parser leaves it.
  const cli::Context& Parse(std::vector<std::string> words) {
    // Parses with the command's real flag set, so short and long names behave as in use.
    cli::ParsedFlags parsed = cli::ParseFlags(CreateServiceCommand().flags, words);
    // The context has no parent and is owned by the fixture. The returned reference stays valid
    // until the next Parse.
    context_ = std::make_unique<cli::Context>(app_, parsed.flags, parsed.args, nullptr, false);
    return *context_;
  }

  // Makes the current UAA target that of `instance`, with a context holding `token`.
  void SetCurrentUaa(const cf::Item& instance, const std::string& token = "stored-token") {
    // Sets a current target with a bearer token and an instance, the state a step reads to decide
    // whether it is logged in.
    uaac::CurrentTarget current;
    current.target.TargetURL = kUaaURL;
    current.context.Access = token;
    current.context.Type = "bearer";
    current.instance = instance;
    targets().current = current;
  }

  // Runs `step`; false when it failed the command.
  template <class Step>
  bool Runs(Step step) {
    // Only base::QuietExit counts as failure; any other exception still fails the test.
    try {
      step();
      return true;
    } catch (const base::QuietExit&) {
      return false;
    }
  }

  OAuthClient Client(std::optional<lib::Client> existing, std::string secret = "") {
    OAuthClient client;
    client.id = "my-client";
    client.secret = std::move(secret);
    client.existing = std::move(existing);
    // The FakeScim shares the factory's record, so its writes appear in server().
    client.scim = std::make_unique<FakeScim>(scimFactory().record);
    return client;
  }

 private:
  base::ScopedReplace<terminal::UI> ui_;
  base::ScopedReplace<uaac::TargetsInterface> targets_;
  base::ScopedReplace<lib::ScimFactoryInterface> scimFactory_;
  base::ScopedReplace<lib::TokenIssuerFactoryInterface> issuers_;
  base::ScopedReplace<helpers::UaaInterface> uaaHelper_;
  cli::App app_;
  std::unique_ptr<cli::Context> context_;
};

TEST_F(StepsTest, ANewClientStartsWithTheStandardRecordAndGetsTheServiceAuthorities) {
  // A new client gets the fixed scopes, grant types, base authorities and auto-approval, followed
  // by the service authority "a"; its secret is sent.
  CreateOrUpdateClient(Client(std::nullopt, "s3cret"), kUaaItem, {}, {"a"});
  EXPECT_EQ(server().calls, std::vector<std::string>{"CreateClient my-client"});
  ASSERT_EQ(server().clientsWritten.size(), 1u);
  EXPECT_EQ(Encoded(server().clientsWritten[0]),
            R"({"client_id":"my-client","client_secret":"s3cret","scope":["uaa.none","openid"],)"
            R"("authorized_grant_types":["authorization_code","client_credentials",)"
            R"("refresh_token","password"],"authorities":["openid","uaa.none","uaa.resource","a"],)"
            R"("autoapprove":["openid"]})");
  EXPECT_EQ(ui().Output(), "\nCreating client my-client on Zorvit UAA instance my-uaa\nOK\n");
}

TEST_F(StepsTest, AnExistingClientKeepsItsRecordAndGetsEveryAdditionAgain) {
  lib::Client existing;
  existing.ID = "my-client";
  existing.Name = "Mine";
  existing.Scopes = {"openid"};
  existing.Authorities = {"x", "a"};
  existing.RedirectURI = {"https://app.example.com"};
  existing.AccessTokenTimeout = 600;

  // Additions are appended without removing duplicates, so "openid" and "a" appear twice. The
  // existing fields are kept, and the secret is not sent.
  CreateOrUpdateClient(Client(existing, "not-sent"), kUaaItem, {"openid", "s"}, {"a"});
  EXPECT_EQ(server().calls, std::vector<std::string>{"PutClient my-client"});
  ASSERT_EQ(server().clientsWritten.size(), 1u);
  EXPECT_EQ(Encoded(server().clientsWritten[0]),
            R"({"client_id":"my-client","name":"Mine","scope":["openid","openid","s"],)"
            R"("authorities":["x","a","a"],"redirect_uri":["https://app.example.com"],)"
            R"("access_token_validity":600})");
  EXPECT_EQ(ui().Output(), "\nUpdating client my-client on Zorvit UAA instance my-uaa\nOK\n");
}

// What the stored client holds that no text reads as goes back as it came,
// never as an empty authority or scope.
TEST_F(StepsTest, AnExistingClientsElementsOfOtherTypesGoBackAsRead) {
  std::string text = R"({"client_id":"my-client","scope":["openid",{"s":1}],)"
                     R"("authorities":["x", 7, null, ["y"]],"lastModified":1e400})";
  // The raw text is passed along with the parsed JSON.
  lib::Client existing = lib::ClientFromJson(*json::ParseOrdered(text), text);

  // The expected body keeps non-text elements in place and appends the additions after them; 1e400
  // is kept as written.
  CreateOrUpdateClient(Client(existing, "not-sent"), kUaaItem, {"s"}, {"a", "b"});
  ASSERT_EQ(server().clientsWritten.size(), 1u);
  EXPECT_EQ(json::Encode(lib::BodyJson(server().clientsWritten[0])),
            R"({"client_id":"my-client","scope":["openid",{"s":1},"s"],)"
            R"("authorities":["x",7,null,["y"],"a","b"],"lastModified":1e400})");
}

TEST_F(StepsTest, AClientTheServerRefusesFailsWithItsErrorUnchanged) {
  // The server's error text is the failure message, unchanged.
  server().writeError = "Invalid status response: 409. Client already exists: my-client";
  EXPECT_FALSE(Runs([&] { CreateOrUpdateClient(Client(std::nullopt, "s"), kUaaItem, {}, {}); }));
  EXPECT_EQ(ui().failures, std::vector<std::string>{
                               "Invalid status response: 409. Client already exists: my-client"});
}

TEST_F(StepsTest, TheCurrentTargetMustBeTheUaaInstanceOfTheCommandLine) {
  // The target belongs to another instance, so the step fails before any SCIM client is made or
  // the server is called.
  SetCurrentUaa(kOtherUaaItem);
  EXPECT_FALSE(Runs([&] { VerifyClientIDAndSecret(Parse({"-c", "my-client"}), kUaaItem); }));
  EXPECT_EQ(ui().failures, std::vector<std::string>{"Incorrect target UAA, should be my-uaa"});
  EXPECT_TRUE(scimFactory().madeFor.empty());
  EXPECT_TRUE(server().calls.empty());
}

// A target logged in by an earlier version holds the instance's v2 path: the
// instance is the same when its GUID is.
TEST_F(StepsTest, TheCurrentTargetIsMatchedByTheInstancesGUID) {
  // The stored /v2 path has the same GUID as the instance, which is enough for the instance to
  // match.
  SetCurrentUaa(cf::Item{"my-uaa", "uaa-guid", "/v2/service_instances/uaa-guid"});
  server().clients["my-client"].ID = "my-client";
  EXPECT_TRUE(Runs([&] { VerifyClientIDAndSecret(Parse({"-c", "my-client"}), kUaaItem); }));
  EXPECT_TRUE(ui().failures.empty());
}

TEST_F(StepsTest, AnExistingClientNeedsNoSecret) {
  SetCurrentUaa(kUaaItem);
  server().clients["my-client"].ID = "my-client";
  // The client exists, so no secret is asked for; the SCIM client uses the stored token type and
  // value.
  OAuthClient client = VerifyClientIDAndSecret(Parse({"-c", "my-client"}), kUaaItem);
  EXPECT_EQ(client.id, "my-client");
  EXPECT_EQ(client.secret, "");
  ASSERT_TRUE(client.existing.has_value());
  EXPECT_TRUE(ui().prompts.empty());
  EXPECT_EQ(scimFactory().madeFor,
            std::vector<std::string>{"https://uaa.example.com bearer stored-token"});
  EXPECT_EQ(ui().Output(),
            "Checking if client my-client exists on service instance my-uaa\n"
            "Client my-client exists. The required authorities will be added to it.\n");
}

TEST_F(StepsTest, ANewClientsIDAndSecretAreAskedForWhenNoFlagGivesThem) {
  SetCurrentUaa(kUaaItem);
  // The first pair of secrets differ, so the pair is asked for again; the second pair matches.
  ui().answers = {"new-client", "one", "two", "s3cret", "s3cret"};
  OAuthClient client = VerifyClientIDAndSecret(Parse({}), kUaaItem);
  EXPECT_EQ(client.id, "new-client");
  EXPECT_EQ(client.secret, "s3cret");
  EXPECT_FALSE(client.existing.has_value());
  EXPECT_EQ(server().calls, std::vector<std::string>{"GetClient new-client"});
  EXPECT_EQ(ui().PromptTexts(),
            (std::vector<std::string>{"Client ID", "Client Secret", "Verify Client Secret",
                                      "Client Secret", "Verify Client Secret"}));
  EXPECT_EQ(ui().Output(),
            "Checking if client new-client exists on service instance my-uaa\n"
            "Client new-client does not exist. It will be created with the required "
            "authorities.\n");
}

TEST_F(StepsTest, ClientFlagsAnswerWithoutPromptsAndEmptyOnesCountAsMissing) {
  SetCurrentUaa(kUaaItem);
  OAuthClient fromFlags =
      VerifyClientIDAndSecret(Parse({"--client-id", "c1", "-s", "flag-secret"}), kUaaItem);
  EXPECT_EQ(fromFlags.secret, "flag-secret");
  EXPECT_TRUE(ui().prompts.empty());

  ui().answers = {"c2", "asked", "asked"};
  // Empty flag values count as missing, so both are prompted for.
  OAuthClient asked = VerifyClientIDAndSecret(Parse({"-c", "", "-s", ""}), kUaaItem);
  EXPECT_EQ((std::vector<std::string>{asked.id, asked.secret}),
            (std::vector<std::string>{"c2", "asked"}));
}

TEST_F(StepsTest, AnEmptyClientIDIsRefusedBeforeTheServerIsAsked) {
  SetCurrentUaa(kUaaItem);
  // An empty answer fails before the server is asked about the client.
  ui().answers = {""};
  EXPECT_FALSE(Runs([&] { VerifyClientIDAndSecret(Parse({}), kUaaItem); }));
  EXPECT_EQ(ui().failures, std::vector<std::string>{"A client ID is required"});
  EXPECT_TRUE(server().calls.empty());
}

TEST_F(StepsTest, AStoredAdminLoginIsReusedWithoutASecretOrATokenRequest) {
  // The stored login pairs this URL with the admin client, so it is reused.
  targets().known = {{kUaaURL, "admin"}};
  SetCurrentTarget(Parse({}), uaaHelper().instance);
  EXPECT_EQ(targets().calls,
            (std::vector<std::string>{"LookupAndSetCurrent https://uaa.example.com admin",
                                      "PrintCurrent"}));
  EXPECT_EQ(uaaHelper().asked, 0);
  EXPECT_TRUE(issuers().made.empty());
}

TEST_F(StepsTest, WithoutAStoredAdminLoginTheAdminClientLogsInAndIsStored) {
  // One known login has the right URL but the wrong client, and the other the right client but the
  // wrong URL, so neither matches.
  targets().known = {{kUaaURL, "someone-else"}, {"https://other.example.com", "admin"}};
  // Found in a list cached by an earlier version; the login stores the v3 path.
  uaaHelper().instance.item.URL = "/v2/service_instances/uaa-guid";
  // Both flags reach the token issuer and the stored login.
  SetCurrentTarget(Parse({"--ca-cert", "/ca.pem", "--skip-ssl-validation"}), uaaHelper().instance);
  ASSERT_EQ(issuers().made.size(), 1u);
  const auto& made = issuers().made[0];
  EXPECT_EQ(
      (std::vector<std::string>{made.target, made.clientID, made.clientSecret, made.caCertFile}),
      (std::vector<std::string>{kUaaURL, "admin", "admin-secret", "/ca.pem"}));
  EXPECT_TRUE(made.skipSslValidation);
  EXPECT_EQ(uaaHelper().asked, 1);
  // The admin login asks for no scopes.
  EXPECT_EQ(issuers().grants, std::vector<std::string>{"client credentials grant []"});
  EXPECT_EQ(targets().calls,
            (std::vector<std::string>{"LookupAndSetCurrent https://uaa.example.com admin",
                                      "SetCurrent https://uaa.example.com", "PrintCurrent"}));
  ASSERT_EQ(targets().logins.size(), 1u);
  const auto& login = targets().logins[0];
  // The stored login uses the /v3 path of the instance, rebuilt from its GUID, not the cached /v2
  // one.
  EXPECT_EQ(
      (std::vector<std::string>{login.cfInstanceURL, login.caCertFile, login.tr.Access}),
      (std::vector<std::string>{"/v3/service_instances/uaa-guid", "/ca.pem", "access-token"}));
  EXPECT_TRUE(login.skipSslVerify);
}

TEST_F(StepsTest, ARefusedAdminLoginFailsWithTheIssuersTextAndStoresNothing) {
  // The issuer refuses, so no login is stored and the issuer's text becomes the failure.
  issuers().answer = base::Error{"Invalid status response: 401"};
  EXPECT_FALSE(Runs([&] { SetCurrentTarget(Parse({}), uaaHelper().instance); }));
  EXPECT_EQ(ui().failures, std::vector<std::string>{"Invalid status response: 401"});
  EXPECT_EQ(targets().calls,
            std::vector<std::string>{"LookupAndSetCurrent https://uaa.example.com admin"});
}

TEST_F(StepsTest, MissingOrMistypedCredentialValuesFailNamingInstanceAndPath) {
  struct Case {
    json::Json credentials;
    bool list;
    std::string path;
    std::string failure;
  } cases[] = {
      {json::Json::object(), false, "uri",
       R"(The credentials of service instance my-uaa hold no text at "uri")"},
      {json::Json{{"zone", {{"oauth-scope", 7}}}}, false, "zone/oauth-scope",
       R"(The credentials of service instance my-uaa hold no text at "zone/oauth-scope")"},
      {json::Json{{"ingest", {{"zone-token-scopes", "a"}}}}, true, "ingest/zone-token-scopes",
       R"(The credentials of service instance my-uaa hold no list of texts at )"
       R"("ingest/zone-token-scopes")"},
      {json::Json{{"ingest", {{"zone-token-scopes", {"a", 1}}}}}, true, "ingest/zone-token-scopes",
       R"(The credentials of service instance my-uaa hold no list of texts at )"
       R"("ingest/zone-token-scopes")"},
  };
  for (const Case& c : cases) {
    ui().failures.clear();
    EXPECT_FALSE(Runs([&] {
      if (c.list) {
        RequiredTextList(kUaaItem, c.credentials, c.path);
      } else {
        RequiredText(kUaaItem, c.credentials, c.path);
      }
    }));
    EXPECT_EQ(ui().failures, std::vector<std::string>{c.failure});
  }
  // Absent credentials fail too.
  EXPECT_FALSE(Runs([&] { RequiredText(kUaaItem, std::nullopt, "uri"); }));

  json::Json good{{"ingest", {{"zone-token-scopes", {"a", "b"}}}}, {"uri", "u"}};
  EXPECT_EQ(RequiredTextList(kUaaItem, good, "ingest/zone-token-scopes"),
            (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(RequiredText(kUaaItem, good, "uri"), "u");
}

}  // namespace
}  // namespace zorvit::commands::createservice
