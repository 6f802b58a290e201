/*
 * Tests CurrentUserInfo and FreshUserInfo, which read the CF config file under the test root and
 * decode the user name from the access token's claims segment. CurrentUserInfo stores its result
 * in global::CurrentUserInfo() and reuses it. On a bad file or token it records a failure through
 * the UI and exits with base::QuietExit. FreshUserInfo reads the file again on each call, says
 * nothing and returns nullopt on bad input. The fixture installs a FakeUI as global::UI for each
 * test, so messages can be inspected.
 */
#include "cf/user_info.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/exit.h"
#include "cf_test_env.h"
#include "fakes/fake_ui.h"

namespace zorvit::cf {
namespace {

using fakes::FakeUI;
namespace fs = std::filesystem;

// Builds a three-segment token of base64url header, claims and signature; only the claims carry
// meaning for these tests.
std::string token(const std::string& claims) {
  return base::EncodeBase64URL(R"({"alg":"HS256","typ":"JWT"})") + "." +
         base::EncodeBase64URL(claims) + "." + base::EncodeBase64URL("signature");
}

class CurrentUserInfoTest : public testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    // Ownership of the fake moves into the replacement, so the fake stays alive for exactly as
    // long as it is installed.
    ui_ = std::make_unique<base::ScopedReplace<terminal::UI>>(global::UI, std::move(fakeUI_));
  }
  void TearDown() override {
    // The replacement ends before the base environment is torn down, reversing the order of SetUp.
    ui_.reset();
    CfEnvironment::TearDown();
  }

  std::string configPath() const { return (root() / ".cf" / "config.json").string(); }

  void writeConfig(const std::string& content) {
    // The .cf directory does not exist under a fresh root, and the stream would fail to open
    // without it.
    fs::create_directories(root() / ".cf");
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before anything reads it.
    std::ofstream(configPath()) << content;
  }

  // The org and space GUIDs here are what the expected /v3 URLs are built from.
  std::string config(const std::string& accessToken) {
    return R"({"ConfigVersion":3,"Target":"https://api.example.com","AccessToken":")" +
           accessToken + R"(","OrganizationFields":{"GUID":"o-guid","Name":"org1"},)" +
           R"("SpaceFields":{"GUID":"s-guid","Name":"dev","AllowSSH":true},"PluginRepos":[]})";
  }

  // The Failed message of a call that must fail.
  std::string failure() {
    // The failure() helper falls back to an empty text when nothing was recorded, so a missing
    // message fails the comparison instead of reading from an empty vector.
    EXPECT_THROW(CurrentUserInfo(), base::QuietExit);
    return ui().failures.empty() ? "" : ui().failures.back();
  }

  FakeUI& ui() { return uiRef_; }

 private:
  // fakeUI_ is declared before uiRef_, so it is built first; the reference stays valid after the
  // pointer is moved away in SetUp.
  std::unique_ptr<FakeUI> fakeUI_ = std::make_unique<FakeUI>();
  FakeUI& uiRef_ = *fakeUI_;
  std::unique_ptr<base::ScopedReplace<terminal::UI>> ui_;
};

TEST_F(CurrentUserInfoTest, ReadsTargetUserOrgAndSpace) {
  writeConfig(config("bearer " + token(R"({"user_name":"alice","scope":["openid"]})")));
  const global::UserInfo& info = CurrentUserInfo();
  EXPECT_EQ(info.API, "https://api.example.com");
  EXPECT_EQ(info.Name, "alice");
  EXPECT_EQ(info.Org, "org1");
  EXPECT_EQ(info.OrgGUID, "o-guid");
  // The org URL is the GUID appended to /v3/organizations/.
  EXPECT_EQ(info.OrgURL, "/v3/organizations/o-guid");
  EXPECT_EQ(info.Space, "dev");
  EXPECT_EQ(info.SpaceGUID, "s-guid");
  EXPECT_EQ(info.SpaceURL, "/v3/spaces/s-guid");
  EXPECT_TRUE(info.IsValid());
  // A successful read also fills the process-wide record.
  EXPECT_TRUE(global::CurrentUserInfo().has_value());
}

TEST_F(CurrentUserInfoTest, KeysMatchWithoutRegardToCase) {
  writeConfig(
      R"({"target":"https://api.x","ACCESSTOKEN":"bearer )" + token(R"({"user_name":"bob"})") +
      R"(","organizationfields":{"guid":"o","name":"org"},"spaceFields":{"Guid":"","NAME":"dev"}})");
  const global::UserInfo& info = CurrentUserInfo();
  EXPECT_EQ(info.API, "https://api.x");
  EXPECT_EQ(info.Name, "bob");
  EXPECT_EQ(info.Org, "org");
  // A space whose GUID is empty is no space, whatever its name.
  EXPECT_EQ(info.Space, "");
  EXPECT_EQ(info.SpaceURL, "");
  EXPECT_FALSE(info.IsValid());
}

TEST_F(CurrentUserInfoTest, OnlyTheMemberALookUpFindsCounts) {
  // The exact name wins over other spellings, which are not read at all;
  // among other spellings the least in byte order wins; null leaves a field empty.
  writeConfig(R"({"target":5,"Target":"https://api.x","AccessToken":")" + token("{}") +
              R"(","spacefields":{"GUID":"s2","Name":"b"},"SpaceFields":null,)" +
              R"("organizationFields":{"GUID":"o2","Name":"second"},)" +
              R"("OrganizationFieldS":{"GUID":"o1","Name":"first"}})");
  const global::UserInfo& info = CurrentUserInfo();
  // The exact key "Target" is used, so "target":5 is never read and does not make the file
  // invalid.
  EXPECT_EQ(info.API, "https://api.x");
  // Neither org key matches exactly; "OrganizationFieldS" wins because 'O' (0x4F) sorts before 'o'
  // (0x6F).
  EXPECT_EQ(info.Org, "first");
  // The exact "SpaceFields":null is chosen over "spacefields", so the space stays empty.
  EXPECT_EQ(info.SpaceGUID, "");
  // Unread keys with other spellings produce no warning.
  EXPECT_TRUE(ui().said.empty());
}

TEST_F(CurrentUserInfoTest, EmptyOrgGuidLeavesOrgEmpty) {
  writeConfig(R"({"Target":"t","AccessToken":")" + token("{}") +
              R"(","OrganizationFields":{"GUID":"","Name":"org1"}})");
  const global::UserInfo& info = CurrentUserInfo();
  EXPECT_EQ(info.Org, "");
  EXPECT_EQ(info.OrgGUID, "");
  EXPECT_EQ(info.OrgURL, "");
  // A token without "user_name" gives an empty name.
  EXPECT_EQ(info.Name, "");
}

TEST_F(CurrentUserInfoTest, ReadOncePerProcess) {
  // No file: an empty record, no message, and it stays so for the run.
  EXPECT_EQ(CurrentUserInfo().API, "");
  writeConfig(config("bearer " + token(R"({"user_name":"alice"})")));
  // The first call cached an empty record, so the file written afterwards is not seen.
  EXPECT_EQ(CurrentUserInfo().API, "");
  EXPECT_TRUE(ui().said.empty());
}

TEST_F(CurrentUserInfoTest, PrefixOtherThanBearerStillDecodes) {
  // Only the middle segment is read, so "Bearer x.y.z" splits into "Bearer x", y and z.
  writeConfig(config("Bearer " + token(R"({"user_name":"carol"})")));
  EXPECT_EQ(CurrentUserInfo().Name, "carol");
}

TEST_F(CurrentUserInfoTest, InvalidFileFailsWithItsPath) {
  for (const char* content :
       {"not json", R"({"Target":5})", R"({"OrganizationFields":"x"})",
        R"({"SpaceFields":{"GUID":1}})", "[]", R"({"Target":"a","Target":5})",
        R"({"Target":"a"} {})", "{\"Target\":\"\xff\"}", R"({"SpaceFields":{"Name":"\udc00"}})"}) {
    // The cached record is cleared so that each content is actually read.
    global::CurrentUserInfo().reset();
    writeConfig(content);
    EXPECT_EQ(failure(), "The CF Config file is invalid: " + configPath()) << content;
    // The record exists all the same, empty.
    ASSERT_TRUE(global::CurrentUserInfo().has_value());
    EXPECT_EQ(global::CurrentUserInfo()->API, "");
  }
}

TEST_F(CurrentUserInfoTest, InvalidTokenFailsWithThePath) {
  // The bad tokens are: empty, a prefix alone, four segments, two segments, claims that are not
  // JSON, claims that are not an object, and claims that are not base64url.
  std::vector<std::string> tokens = {"",
                                     "bearer ",
                                     "bearer " + token("{}") + ".extra",
                                     "bearer a.b",
                                     "bearer x." + base::EncodeBase64URL("not json") + ".z",
                                     "bearer x." + base::EncodeBase64URL(R"(["list"])") + ".z",
                                     "bearer x.!!!.z"};
  for (const std::string& accessToken : tokens) {
    global::CurrentUserInfo().reset();
    writeConfig(config(accessToken));
    EXPECT_EQ(failure(), "The CF Config file has an invalid access token: " + configPath())
        << accessToken;
  }
  // The failure output begins with a plain FAILED line.
  EXPECT_EQ(ui().saidPlain.front(), "FAILED");
}

// A refresh confirms with it that nobody logged in elsewhere: every call
// reads the file as it is now, and a bad one is no target, said to nobody.
TEST_F(CurrentUserInfoTest, FreshUserInfoReadsTheFileOnEveryCall) {
  // A missing file yields an empty record, not nullopt.
  ASSERT_TRUE(FreshUserInfo().has_value());
  EXPECT_EQ(FreshUserInfo()->API, "");
  for (const char* user : {"alice", "bob"}) {
    writeConfig(config("bearer " + token(R"({"user_name":")" + std::string(user) + R"("})")));
    ASSERT_TRUE(FreshUserInfo().has_value());
    EXPECT_EQ(FreshUserInfo()->Name, user);
    // The space GUID comes from config(), so every field is read again, not only the name.
    EXPECT_EQ(FreshUserInfo()->SpaceGUID, "s-guid");
  }
  for (const std::string& content : {std::string("not json"), config("bearer a.b")}) {
    writeConfig(content);
    EXPECT_FALSE(FreshUserInfo().has_value()) << content;
  }
  EXPECT_TRUE(ui().said.empty());
  // FreshUserInfo never fills the process-wide record.
  EXPECT_FALSE(global::CurrentUserInfo().has_value());
}

TEST_F(CurrentUserInfoTest, EmptyCfHomeReadsFromTheWorkingDirectory) {
  writeConfig("not json");
  // An empty home makes the config path relative, so it resolves against the working directory and
  // appears relative in the message.
  global::Env().CfHomeDir = "";
  std::string previous = fs::current_path();
  // The working directory is moved to the root, so the relative path reaches the file written
  // above.
  fs::current_path(root());
  EXPECT_EQ(failure(), "The CF Config file is invalid: .cf/config.json");
  fs::current_path(previous);
}

}  // namespace
}  // namespace zorvit::cf
