#include "commands/helpers/service_info.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cf/cf_test_env.h"
#include "cli/flag_parser.h"
#include "commands/helpers/uaa.h"
#include "fakes/fake_curl.h"
#include "fakes/fake_jobs.h"
#include "fakes/fake_ui.h"
#include "global/global.h"

namespace zorvit::commands::helpers {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

const std::string kBindings =
    "/v3/service_credential_bindings?app_guids=app-guid&service_instance_guids=db-guid&"
    "per_page=5000";
const std::string kDetails = "/v3/service_credential_bindings/b-guid/details";

// A Cloud Controller that makes apps and bindings as a current one does: the
// binding of a managed instance, and every deletion, go on in a job. Every
// call goes to `log` as "POST PATH BODY", "GET PATH" or "DELETE PATH".
class RecordingCurl : public fakes::FakeCurl {
 public:
  explicit RecordingCurl(std::vector<std::string>& log) : log_(log) {
    lists[kBindings] = std::vector<cf::CurlResource>{
        cf::testing::Resource("", "b-guid", "/v3/service_credential_bindings/b-guid")};
  }

  bool appFails = false;
  bool bindingFails = false;
  // The binding is made before the answer (201), as for a user-provided instance.
  bool bindingAtOnce = false;
  bool deletionsFail = false;

  // The binding's details hold `credentials` (null: none).
  void setCredentials(json::Json credentials) {
    cf::CurlResource details;
    details.Credentials = std::move(credentials);
    resources[kDetails] = details;
  }

  base::Result<cf::Item> PostItem(const std::string& path, const std::string& body) override {
    log_.push_back("POST " + path + " " + body);
    if (appFails) return base::Error{"exit status 1"};
    return cf::Item{"zorvit-cli-x", "app-guid", "/v3/apps/app-guid"};
  }
  std::pair<cf::CurlResource, base::Status> PostResource(const std::string& path,
                                                         const std::string& body) override {
    log_.push_back("POST " + path + " " + body);
    cf::CurlResource binding;
    if (bindingFails) return {binding, base::Error{"The service broker rejected the request"}};
    if (bindingAtOnce) {
      binding = cf::testing::Resource("", "b-guid", "/v3/service_credential_bindings/b-guid");
    } else {
      binding.JobURL = "/v3/jobs/binding";
    }
    return {binding, base::Ok()};
  }
  std::optional<cf::CurlResource> GetResource(const std::string& path) override {
    log_.push_back("GET " + path);
    return FakeCurl::GetResource(path);
  }
  std::optional<std::vector<cf::CurlResource>> GetResources(const std::string& path) override {
    log_.push_back("GET " + path);
    return FakeCurl::GetResources(path);
  }
  base::Result<cf::CurlResource> Delete(const std::string& path) override {
    log_.push_back("DELETE " + path);
    if (deletionsFail) return base::Error{"exit status 1"};
    cf::CurlResource answer;
    if (path.rfind("/v3/apps/", 0) == 0) {
      answer.JobURL = "/v3/jobs/app-deletion";
    } else if (!bindingAtOnce) {
      answer.JobURL = "/v3/jobs/binding-deletion";
    }
    return answer;
  }

 private:
  std::vector<std::string>& log_;
};

class ServiceInfoTest : public cf::testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    SetCurrentUser(TargetedUser());
    jobs_.onEvent = [this](const std::string& event) { log_.push_back(event); };
    curl_.setCredentials(json::Json::object());
  }

  // The calls after the app's creation.
  std::vector<std::string> afterTheApp() const {
    return std::vector<std::string>(log_.begin() + 1, log_.end());
  }
  // The throw-away app's name, from its creation.
  std::string appName() const {
    std::string created = log_.at(0);
    std::size_t start = created.find("zorvit-cli-");
    return created.substr(start, created.find('"', start) - start);
  }

  // Runs FetchFor; what it gave, and whether it failed the command.
  std::optional<json::Json> fetch(bool* failed = nullptr) {
    try {
      auto credentials = ServiceInfo->FetchFor(instance_);
      if (failed) *failed = false;
      return credentials;
    } catch (const base::QuietExit&) {
      if (failed) *failed = true;
      return std::nullopt;
    }
  }

  std::vector<std::string> log_;
  RecordingCurl& curl_ = *new RecordingCurl(log_);
  base::ScopedReplace<cf::CurlInterface> replaceCurl_{cf::Curl,
                                                      std::unique_ptr<cf::CurlInterface>(&curl_)};
  fakes::FakeJobs& jobs_ = *new fakes::FakeJobs;
  base::ScopedReplace<cf::JobsInterface> replaceJobs_{cf::Jobs,
                                                      std::unique_ptr<cf::JobsInterface>(&jobs_)};
  fakes::FakeUI& ui_ = *new fakes::FakeUI;
  base::ScopedReplace<terminal::UI> replaceUI_{global::UI, std::unique_ptr<terminal::UI>(&ui_)};
  const cf::Item instance_{"my-db", "db-guid", "/v3/service_instances/db-guid"};
};

const char* const kBind =
    R"(POST /v3/service_credential_bindings {"type":"app","relationships":)"
    R"({"service_instance":{"data":{"guid":"db-guid"}},"app":{"data":{"guid":"app-guid"}}}})";

// A managed instance's binding is made in a job: it is found by its app and
// instance, read once its job completes, and deleted before the app, each
// deletion waited for with interruptions held.
TEST_F(ServiceInfoTest, BindsAThrowAwayAppAndDeletesBothLastFirst) {
  curl_.setCredentials({{"uri", "https://uaa"}});
  ::testing::internal::CaptureStderr();
  std::optional<json::Json> credentials = fetch();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  EXPECT_EQ(credentials, json::Json({{"uri", "https://uaa"}}));
  ASSERT_FALSE(log_.empty());
  EXPECT_THAT(log_[0],
              MatchesRegex(R"(POST /v3/apps \{"name":"zorvit-cli-[0-9a-f]{8}-[0-9a-f]{4}-)"
                           R"(4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}",)"
                           R"("relationships":\{"space":\{"data":\{"guid":"dev-guid"\}\}\}\})"));
  EXPECT_THAT(afterTheApp(),
              ElementsAre(kBind, "GET " + kBindings, "WAIT /v3/jobs/binding stop",
                          "GET " + kDetails, "DELETE /v3/service_credential_bindings/b-guid",
                          "WAIT /v3/jobs/binding-deletion held", "DELETE /v3/apps/app-guid",
                          "WAIT /v3/jobs/app-deletion held"));
  EXPECT_TRUE(ui_.said.empty());
}

TEST_F(ServiceInfoTest, EachCallDrawsANewAppName) {
  fetch();
  std::string first = appName();
  log_.clear();
  fetch();
  EXPECT_NE(appName(), first);
}

TEST_F(ServiceInfoTest, NoCredentialsMemberGivesNoObject) {
  curl_.setCredentials(nullptr);
  bool failed = true;
  EXPECT_EQ(fetch(&failed), std::nullopt);
  EXPECT_FALSE(failed);
  EXPECT_EQ(log_.back(), "WAIT /v3/jobs/app-deletion held");
}

// A user-provided instance's binding is made before the answer, and deleted
// without a job.
TEST_F(ServiceInfoTest, ABindingMadeAtOnceIsReadAtOnce) {
  curl_.bindingAtOnce = true;
  curl_.setCredentials({{"k", "v"}});
  EXPECT_EQ(fetch(), json::Json({{"k", "v"}}));
  EXPECT_THAT(afterTheApp(),
              ElementsAre(kBind, "GET " + kDetails, "DELETE /v3/service_credential_bindings/b-guid",
                          "DELETE /v3/apps/app-guid", "WAIT /v3/jobs/app-deletion held"));
}

// A refused binding request made nothing: only the app goes.
TEST_F(ServiceInfoTest, FailingBindingStillDeletesTheApp) {
  curl_.bindingFails = true;
  curl_.lists[kBindings] = std::vector<cf::CurlResource>{};
  bool failed = false;
  fetch(&failed);
  EXPECT_TRUE(failed);
  EXPECT_THAT(ui_.failures, ElementsAre("Unable to get info for service instance my-db"));
  EXPECT_THAT(afterTheApp(), ElementsAre(kBind, "GET " + kBindings, "DELETE /v3/apps/app-guid",
                                         "WAIT /v3/jobs/app-deletion held"));
}

// A binding request whose answer was lost may still have made the binding:
// it is found and deleted before the app, which the platform would not
// delete while the binding is still being made.
TEST_F(ServiceInfoTest, ABindingMadeByALostRequestGoesBeforeTheApp) {
  curl_.bindingFails = true;
  bool failed = false;
  fetch(&failed);
  EXPECT_TRUE(failed);
  EXPECT_THAT(
      afterTheApp(),
      ElementsAre(kBind, "GET " + kBindings, "DELETE /v3/service_credential_bindings/b-guid",
                  "WAIT /v3/jobs/binding-deletion held", "DELETE /v3/apps/app-guid",
                  "WAIT /v3/jobs/app-deletion held"));
}

TEST_F(ServiceInfoTest, FailingAppCreationMakesNothingElse) {
  curl_.appFails = true;
  bool failed = false;
  fetch(&failed);
  EXPECT_TRUE(failed);
  EXPECT_THAT(ui_.failures, ElementsAre("Unable to get info for service instance my-db"));
  EXPECT_EQ(log_.size(), 1u);
}

// A binding whose creation failed has ended: it is deleted at once.
TEST_F(ServiceInfoTest, ABindingWhoseJobFailedIsDeletedAtOnce) {
  jobs_.outcomes["/v3/jobs/binding"] = {{cf::JobEnd::kFailed, "The broker refused"}};
  bool failed = false;
  fetch(&failed);
  EXPECT_TRUE(failed);
  EXPECT_THAT(ui_.failures, ElementsAre("Unable to get info for service instance my-db"));
  EXPECT_THAT(afterTheApp(),
              ElementsAre(kBind, "GET " + kBindings, "WAIT /v3/jobs/binding stop",
                          "DELETE /v3/service_credential_bindings/b-guid",
                          "WAIT /v3/jobs/binding-deletion held", "DELETE /v3/apps/app-guid",
                          "WAIT /v3/jobs/app-deletion held"));
}

// A binding still being made cannot be deleted: the clean-up waits for its
// creation, with interruptions held, before deleting it.
TEST_F(ServiceInfoTest, ABindingStillBeingMadeIsWaitedForBeforeItsDeletion) {
  jobs_.outcomes["/v3/jobs/binding"] = {{cf::JobEnd::kGaveUp, ""}};
  bool failed = false;
  fetch(&failed);
  EXPECT_TRUE(failed);
  EXPECT_THAT(
      afterTheApp(),
      ElementsAre(kBind, "GET " + kBindings, "WAIT /v3/jobs/binding stop",
                  "WAIT /v3/jobs/binding held", "DELETE /v3/service_credential_bindings/b-guid",
                  "WAIT /v3/jobs/binding-deletion held", "DELETE /v3/apps/app-guid",
                  "WAIT /v3/jobs/app-deletion held"));
}

// A creation that fails while the clean-up waits for it has ended as well:
// the binding it leaves is deleted, as when it fails during the first wait.
TEST_F(ServiceInfoTest, ABindingWhoseJobFailsDuringTheCleanUpIsDeleted) {
  jobs_.outcomes["/v3/jobs/binding"] = {{cf::JobEnd::kGaveUp, ""},
                                        {cf::JobEnd::kFailed, "The broker refused"}};
  fetch();
  EXPECT_THAT(
      afterTheApp(),
      ElementsAre(kBind, "GET " + kBindings, "WAIT /v3/jobs/binding stop",
                  "WAIT /v3/jobs/binding held", "DELETE /v3/service_credential_bindings/b-guid",
                  "WAIT /v3/jobs/binding-deletion held", "DELETE /v3/apps/app-guid",
                  "WAIT /v3/jobs/app-deletion held"));
}

// Neither the binding nor then the app can be deleted: the user hears what
// is left, still bound, and how to remove it.
TEST_F(ServiceInfoTest, ALeftoverIsReportedOnStandardError) {
  jobs_.outcomes["/v3/jobs/binding"] = {{cf::JobEnd::kUnreadable, "x"}, {cf::JobEnd::kGaveUp, ""}};
  jobs_.outcomes["/v3/jobs/app-deletion"] = {{cf::JobEnd::kFailed, "in use"}};
  ::testing::internal::CaptureStderr();
  fetch();
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(afterTheApp(), ElementsAre(kBind, "GET " + kBindings, "WAIT /v3/jobs/binding stop",
                                         "WAIT /v3/jobs/binding held", "DELETE /v3/apps/app-guid",
                                         "WAIT /v3/jobs/app-deletion held"));
  EXPECT_EQ(said, "The temporary application " + appName() +
                      ", still bound to service instance my-db, could not be deleted: remove it "
                      "with \"cf delete " +
                      appName() + " -f\"\n");
}

TEST_F(ServiceInfoTest, DeletionsThatFailDoNotFailTheCommand) {
  curl_.deletionsFail = true;
  curl_.setCredentials({{"k", "v"}});
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(fetch(), json::Json({{"k", "v"}}));
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(said, ::testing::HasSubstr("still bound to service instance my-db"));
  EXPECT_TRUE(ui_.failures.empty());
}

TEST_F(ServiceInfoTest, ABindingThatCannotBeFoundOrReadFails) {
  for (bool found : {false, true}) {
    log_.clear();
    ui_.failures.clear();
    std::vector<cf::CurlResource> bindings;
    if (found) {
      bindings.push_back(
          cf::testing::Resource("", "b-guid", "/v3/service_credential_bindings/b-guid"));
    }
    curl_.lists[kBindings] = bindings;
    curl_.resources[kDetails] = std::nullopt;
    bool failed = false;
    fetch(&failed);
    EXPECT_TRUE(failed) << found;
    EXPECT_THAT(ui_.failures, ElementsAre("Unable to get info for service instance my-db"));
    // Only a binding that was found is deleted; the app always is.
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "DELETE /v3/service_credential_bindings/b-guid"),
              found ? 1 : 0);
    EXPECT_EQ(log_.back(), "WAIT /v3/jobs/app-deletion held") << found;
  }
}

TEST_F(ServiceInfoTest, PrintsWholeNumbersAsDoublesAndSaysPercentUnchanged) {
  curl_.setCredentials(json::Json::parse(R"({"big":1000000,"n":123456,"p":"50%d","t":1e-05})"));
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
