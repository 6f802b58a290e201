#include "commands/helpers/service_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cf/cf_test_env.h"
#include "cli/flag_parser.h"
#include "commands/helpers/uaa.h"
#include "fakes/fake_ui.h"
#include "global/global.h"

namespace zorvit::commands::helpers {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

// A Cloud Controller that makes apps and bindings and records every write.
class RecordingCurl : public cf::testing::FakeCurl {
 public:
  std::vector<std::string> writes;  // "POST path body" and "DELETE path"
  bool appFails = false;
  bool bindingFails = false;
  json::Json credentials = json::Json::object();

  base::Result<cf::Item> PostItem(const std::string& path, const std::string& body) override {
    writes.push_back("POST " + path + " " + body);
    if (appFails) return base::Error{"exit status 1"};
    return cf::Item{"app", "app-guid", "/v2/apps/app-guid"};
  }
  std::pair<cf::CurlResource, base::Status> PostResource(const std::string& path,
                                                         const std::string& body) override {
    writes.push_back("POST " + path + " " + body);
    cf::CurlResource binding;
    if (bindingFails) return {binding, base::Error{"The service broker rejected the request"}};
    binding.Metadata.URL = "/v2/service_bindings/b-guid";
    binding.Entity.Credentials = credentials;
    return {binding, std::nullopt};
  }
  base::Status Delete(const std::string& path) override {
    writes.push_back("DELETE " + path);
    return base::Error{"deletions may fail: nobody is told"};
  }
};

class ServiceInfoTest : public cf::testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    SetCurrentUser(TargetedUser());
  }

  RecordingCurl& curl_ = *new RecordingCurl;
  base::ScopedReplace<cf::CurlInterface> replaceCurl_{cf::Curl,
                                                      std::unique_ptr<cf::CurlInterface>(&curl_)};
  fakes::FakeUI& ui_ = *new fakes::FakeUI;
  base::ScopedReplace<terminal::UI> replaceUI_{global::UI, std::unique_ptr<terminal::UI>(&ui_)};
  const cf::Item instance_{"my-db", "db-guid", "/v2/service_instances/db-guid"};
};

TEST_F(ServiceInfoTest, BindsAThrowAwayAppAndDeletesBothLastFirst) {
  curl_.credentials = {{"uri", "https://uaa"}};
  std::optional<json::Json> credentials = ServiceInfo->FetchFor(instance_);

  ASSERT_TRUE(credentials);
  EXPECT_EQ(*credentials, curl_.credentials);
  ASSERT_EQ(curl_.writes.size(), 4u);
  EXPECT_THAT(
      curl_.writes[0],
      MatchesRegex("POST /v2/apps \\{\"name\":\"zorvit-cli-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-"
                   "[89ab][0-9a-f]{3}-[0-9a-f]{12}\",\"space_guid\":\"dev-guid\","
                   "\"memory\": 1,\"instances\": 1\\}"));
  EXPECT_THAT(
      std::vector<std::string>(curl_.writes.begin() + 1, curl_.writes.end()),
      ElementsAre(
          R"(POST /v2/service_bindings {"service_instance_guid":"db-guid","app_guid":"app-guid"})",
          "DELETE /v2/service_bindings/b-guid", "DELETE /v2/apps/app-guid"));
  EXPECT_TRUE(ui_.said.empty());
}

TEST_F(ServiceInfoTest, EachCallDrawsANewAppName) {
  ServiceInfo->FetchFor(instance_);
  ServiceInfo->FetchFor(instance_);
  EXPECT_NE(curl_.writes[0], curl_.writes[4]);
}

TEST_F(ServiceInfoTest, NoCredentialsMemberGivesNoObject) {
  curl_.credentials = nullptr;
  EXPECT_EQ(ServiceInfo->FetchFor(instance_), std::nullopt);
  EXPECT_EQ(curl_.writes.size(), 4u);
}

TEST_F(ServiceInfoTest, FailingBindingStillDeletesTheApp) {
  curl_.bindingFails = true;
  EXPECT_THROW(ServiceInfo->FetchFor(instance_), base::QuietExit);
  EXPECT_THAT(ui_.failures, ElementsAre("Unable to get info for service instance my-db"));
  EXPECT_EQ(curl_.writes.back(), "DELETE /v2/apps/app-guid");
  EXPECT_EQ(curl_.writes.size(), 3u);
}

TEST_F(ServiceInfoTest, FailingAppCreationMakesNothingElse) {
  curl_.appFails = true;
  EXPECT_THROW(ServiceInfo->FetchFor(instance_), base::QuietExit);
  EXPECT_THAT(ui_.failures, ElementsAre("Unable to get info for service instance my-db"));
  EXPECT_EQ(curl_.writes.size(), 1u);
}

TEST_F(ServiceInfoTest, PrintsWholeNumbersAsDoublesAndSaysPercentUnchanged) {
  curl_.credentials = json::Json::parse(R"({"big":1000000,"n":123456,"p":"50%d","t":1e-05})");
  ServiceInfo->PrintFor(instance_);
  EXPECT_EQ(ui_.Output(),
            "Getting info for service instance my-db\n"
            "{\n  \"big\": 1e+06,\n  \"n\": 123456,\n  \"p\": \"50%d\",\n  \"t\": 1e-05\n}\n");
}

TEST(ResolveJSONPathTest, FollowsMemberNamesOnly) {
  json::Json data = json::Json::parse(
      R"({"zone":{"oauth-scope":"s1","nothing":null},"a":["x","y"],"":{"":{"b":true}}})");
  struct Case {
    std::string path;
    std::optional<json::Json> want;
  };
  const Case cases[] = {
      {"zone/oauth-scope", "s1"},
      {"zone", data["zone"]},
      {"zone/other", std::nullopt},
      {"scope", std::nullopt},
      {"zone/oauth-scope/x", std::nullopt},
      {"a/0", std::nullopt},  // keys never index arrays
      {"a", data["a"]},
      {"zone/nothing", std::nullopt},  // null counts as no value
      {"//b", true},                   // empty keys stay keys
      {"", data[""]},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ServiceInfo->ResolveJSONPath(data, c.path), c.want) << c.path;
  }
}

TEST(AskForAdminClientSecretTest, FlagFirstElseVerifiedPrompt) {
  std::vector<cli::Flag> flags{cli::SecretFlag("admin-secret, a", "")};
  auto secretFor = [&](std::vector<std::string> words, std::vector<std::string> answers,
                       std::vector<std::string>* prompts) {
    auto ui = std::make_unique<fakes::FakeUI>(answers);
    fakes::FakeUI& fake = *ui;
    base::ScopedReplace<terminal::UI> replaced(global::UI, std::move(ui));
    cli::ParsedFlags parsed = cli::ParseFlags(flags, words);
    cli::App app;
    cli::Context context(app, parsed.flags, parsed.args, nullptr, false);
    std::string secret = Uaa->AskForAdminClientSecret(context);
    *prompts = fake.PromptTexts();
    return secret;
  };
  std::vector<std::string> prompts;
  EXPECT_EQ(secretFor({"-a", "given"}, {}, &prompts), "given");
  EXPECT_TRUE(prompts.empty());
  EXPECT_EQ(secretFor({}, {"one", "two", "s3", "s3"}, &prompts), "s3");
  EXPECT_THAT(prompts, ElementsAre("Admin Client Secret", "Verify Admin Client Secret",
                                   "Admin Client Secret", "Verify Admin Client Secret"));
  EXPECT_EQ(secretFor({"--admin-secret="}, {"x", "x"}, &prompts), "x");
}

}  // namespace
}  // namespace zorvit::commands::helpers
