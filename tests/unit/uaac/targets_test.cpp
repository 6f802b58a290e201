/*
 * Tests for the targets store, which keeps UAA targets and their per-user or per-client contexts
 * in a JSON file under the configuration directory. Most tests log in through SetCurrent or load a
 * hand-written file, then decode the saved file to check the result, so most assertions test what
 * was persisted rather than the store's memory. The fixture helpers build tokens from claims,
 * write raw file text and report the saved current target and context as "url:key".
 * NumberedRowsTest seeds three targets so each row number taken by SetCurrentForID can be checked.
 */
#include "uaac/targets.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "targets_test_env.h"
#include "uaac/targets_file.h"

namespace zorvit::uaac {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::Token;

const std::string kUaa = "https://uaa.example.com";
const std::string kOther = "https://other.example.com";
// Each path ends in a guid (i1, i2), and answerInstance builds the same path from the guid, which
// lets GetCurrent's instance fetch find the answer.
const std::string kUaaInstance = "/v3/service_instances/i1";
const std::string kOtherInstance = "/v3/service_instances/i2";

// Claims give jti "j-<user>", user_id "id-<user>", the user name and client "app". A non-empty
// access replaces the whole access token but keeps the refresh token "refresh-<user>", so a test
// can vary the claims under the same user.
uaa::TokenResponse UserToken(const std::string& user, const std::string& access = "") {
  std::string token =
      Token(R"({"jti":"j-)" + user + R"(","user_id":"id-)" + user + R"(","user_name":")" + user +
            R"(","client_id":"app","scope":["openid"]})");
  return {"bearer", access.empty() ? token : access, "refresh-" + user};
}

// Carries only jti and client_id and no refresh token, so the saved context has no user name and
// is keyed by the client.
uaa::TokenResponse ClientToken(const std::string& client) {
  return {"bearer", Token(R"({"jti":"j-)" + client + R"(","client_id":")" + client + R"("})"), ""};
}

class TargetsStoreTest : public testing::TargetsTest {
 protected:
  // Turns off skip-ssl and passes no CA file; the tests that check those settings call SetCurrent
  // directly.
  void login(const std::string& url, const uaa::TokenResponse& tr,
             const std::string& instance = kUaaInstance) {
    store_->SetCurrent(url, instance, false, "", tr);
  }

  std::vector<Target> saved() const {
    auto text = fileText();
    if (!text) return {};
    // A missing file and an undecodable one both read as no targets.
    return DecodeTargets(*text).value_or(std::vector<Target>{});
  }

  void writeFile(const std::string& text) { std::ofstream(file(), std::ios::binary) << text; }

  // "url:key" of the current target and context as the file holds them ("" when none).
  std::string savedCurrent() const {
    // Only the first target flagged current counts.
    for (const Target& target : saved()) {
      if (!target.Current) continue;
      for (const auto& [key, context] : target.Contexts) {
        if (context.Current) return target.TargetURL + ":" + key;
      }
      // A current target whose contexts are all unflagged gives "url:", with the trailing colon.
      return target.TargetURL + ":";
    }
    return "";
  }
};

TEST_F(TargetsStoreTest, ALoginStoresTheTargetAndTheTokensContext) {
  uaa::TokenResponse tr = UserToken("bob");
  store_->SetCurrent(kUaa, kUaaInstance, true, "/ca.pem", tr);

  std::vector<Target> targets = saved();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].TargetURL, kUaa);
  EXPECT_EQ(targets[0].CfInstanceURL, kUaaInstance);
  EXPECT_TRUE(targets[0].SkipSsl);
  EXPECT_EQ(targets[0].CaCertFilePath, "/ca.pem");
  EXPECT_TRUE(targets[0].Current);
  ASSERT_EQ(targets[0].Contexts.count("bob"), 1u);
  const Context& bob = targets[0].Contexts.at("bob");
  EXPECT_EQ(bob.ID, "j-bob");
  EXPECT_EQ(bob.UserID, "id-bob");
  EXPECT_EQ(bob.UserName, "bob");
  EXPECT_EQ(bob.ClientID, "app");
  EXPECT_EQ(bob.Scopes, (std::vector<std::string>{"openid"}));
  EXPECT_EQ(bob.Access, tr.Access);
  EXPECT_EQ(bob.Refresh, "refresh-bob");
  EXPECT_EQ(bob.Type, "bearer");
  EXPECT_TRUE(bob.Current);
}

TEST_F(TargetsStoreTest, TheFileIsOwnerOnlyAndReplacedWhole) {
  writeFile("[]");
  // The file exists beforehand with a wider mode, so the 0600 check shows that saving resets the
  // mode, not only that new files get it.
  fs::permissions(file(), fs::perms(0644));
  login(kUaa, UserToken("bob"));

  struct stat info;
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Nothing is left beside it.
  EXPECT_THAT(filesUnderConfigDir(), ElementsAre("uaac.json"));
}

TEST_F(TargetsStoreTest, LoggingInAgainAsTheSameUserReplacesItsTokens) {
  // The first token has jti "old" and no user_id; the second login must overwrite both under the
  // same "bob" key.
  login(kUaa, UserToken("bob", Token(R"({"user_name":"bob","client_id":"app","jti":"old"})")));
  login(kUaa, UserToken("bob"));

  std::vector<Target> targets = saved();
  ASSERT_EQ(targets.size(), 1u);
  ASSERT_EQ(targets[0].Contexts.size(), 1u);
  EXPECT_EQ(targets[0].Contexts.at("bob").ID, "j-bob");
  EXPECT_EQ(targets[0].Contexts.at("bob").UserID, "id-bob");
}

TEST_F(TargetsStoreTest, ASecondUserAddsAContextThatBecomesCurrent) {
  login(kUaa, UserToken("bob"));
  login(kUaa, UserToken("carol"));

  std::vector<Target> targets = saved();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_FALSE(targets[0].Contexts.at("bob").Current);
  EXPECT_TRUE(targets[0].Contexts.at("carol").Current);
}

TEST_F(TargetsStoreTest, AClientCredentialsTokenIsKeyedByItsClient) {
  login(kUaa, ClientToken("admin"));
  std::vector<Target> targets = saved();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].Contexts.at("admin").ClientID, "admin");
  EXPECT_EQ(targets[0].Contexts.at("admin").UserName, "");
}

TEST_F(TargetsStoreTest, ANewTargetGoesToTheEndAndTakesTheCurrentFlag) {
  login(kUaa, UserToken("bob"));
  login(kOther, ClientToken("admin"), kOtherInstance);
  // Logging in again to the first target neither moves it nor adds a third entry; only the flags
  // change.
  login(kUaa, ClientToken("admin"));

  std::vector<Target> targets = saved();
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0].TargetURL, kUaa);
  EXPECT_EQ(targets[1].TargetURL, kOther);
  EXPECT_EQ(savedCurrent(), kUaa + ":admin");
  // The other target keeps its context's flag; it counts for nothing there.
  EXPECT_FALSE(targets[1].Current);
  EXPECT_TRUE(targets[1].Contexts.at("admin").Current);
}

TEST_F(TargetsStoreTest, TargetsAreMatchedByTheirExactURL) {
  login(kUaa, UserToken("bob"));
  // A trailing slash is enough to make a second target.
  login(kUaa + "/", UserToken("bob"));
  EXPECT_EQ(saved().size(), 2u);
}

TEST_F(TargetsStoreTest, ALoginReplacesTheTargetsSettingsAlsoByEmptyOnes) {
  store_->SetCurrent(kUaa, kUaaInstance, true, "/ca.pem", UserToken("bob"));
  store_->SetCurrent(kUaa, "", false, "", UserToken("bob"));
  std::vector<Target> targets = saved();
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].CfInstanceURL, "");
  EXPECT_FALSE(targets[0].SkipSsl);
  EXPECT_EQ(targets[0].CaCertFilePath, "");
}

TEST_F(TargetsStoreTest, ATokenThatDoesNotDecodeMakesTheTargetCurrentAndKeepsItsContexts) {
  login(kUaa, UserToken("bob"));
  login(kOther, ClientToken("admin"), kOtherInstance);
  // The token cannot be decoded, so no context is added or changed; bob's flag survives and
  // becomes current again with its target.
  login(kUaa, uaa::TokenResponse{"bearer", "not-a-token", ""});

  EXPECT_EQ(savedCurrent(), kUaa + ":bob");
  EXPECT_EQ(saved()[0].Contexts.size(), 1u);
}

TEST_F(TargetsStoreTest, ATokenWithoutUserOrClientLeavesNoCurrentContext) {
  login(kUaa, UserToken("bob"));
  // With only a jti there is no user or client to key a context by; bob stays saved but loses its
  // current flag.
  login(kUaa, uaa::TokenResponse{"bearer", Token(R"({"jti":"j"})"), ""});

  EXPECT_EQ(savedCurrent(), kUaa + ":");
  EXPECT_EQ(saved()[0].Contexts.size(), 1u);
}

TEST_F(TargetsStoreTest, LoadConfigReadsWhatAnEarlierRunSaved) {
  login(kUaa, UserToken("bob"));
  login(kOther, ClientToken("admin"), kOtherInstance);
  std::string before = *fileText();

  auto next = reloaded();
  // Selecting what is already current rewrites the file as it was.
  EXPECT_TRUE(next->LookupAndSetCurrent(kOther, "admin"));
  EXPECT_EQ(*fileText(), before);
}

TEST_F(TargetsStoreTest, AnUndecodableFileGivesAnEmptyStoreAndStaysUntilTheNextChange) {
  // A number where a string is expected makes decoding fail.
  writeFile("[{\"url\": 1}]");
  auto next = reloaded();
  next->PrintAll();
  EXPECT_EQ(ui_->Output(), "No UAA targets\n");
  EXPECT_EQ(*fileText(), "[{\"url\": 1}]");

  // Row 1 selects nothing in an empty store, yet the call still saves, replacing the bad file with
  // "[]".
  next->SetCurrentForID(1);
  EXPECT_EQ(*fileText(), "[]");
}

TEST_F(TargetsStoreTest, WithoutAConfigurationDirectoryNothingIsReadOrWritten) {
  writeFile(EncodeTargets({Target{}}));
  // Cleared before NewTargets, so the store is built without a directory.
  global::Env().ConfigDir = "";
  auto store = NewTargets();
  store->LoadConfig();
  store->PrintAll();
  store->SetCurrent(kUaa, kUaaInstance, false, "", UserToken("bob"));
  EXPECT_EQ(ui_->Output(), "No UAA targets\n");
  // Restored only so fileText can read the file again; its unchanged text shows nothing was
  // written.
  global::Env().ConfigDir = (root() / ".zorvit").string();
  EXPECT_EQ(*fileText(), EncodeTargets({Target{}}));
}

TEST_F(TargetsStoreTest, LoadConfigStartsAfresh) {
  login(kUaa, UserToken("bob"));
  // The file is gone, so LoadConfig must drop the target held in memory.
  fs::remove(file());
  store_->LoadConfig();
  store_->PrintAll();
  EXPECT_EQ(ui_->Output(), "No UAA targets\n");
}

TEST_F(TargetsStoreTest, LookupAndSetCurrentSelectsAnExistingTargetAndContext) {
  login(kUaa, UserToken("bob"));
  login(kUaa, ClientToken("admin"));
  login(kOther, ClientToken("admin"), kOtherInstance);

  EXPECT_TRUE(store_->LookupAndSetCurrent(kUaa, "bob"));
  EXPECT_EQ(savedCurrent(), kUaa + ":bob");
}

TEST_F(TargetsStoreTest, LookupAndSetCurrentSavesNothingWhenTheTargetOrContextIsMissing) {
  login(kUaa, UserToken("bob"));
  std::string before = *fileText();

  // Neither call may save; the second finds the target but no "carol" context.
  EXPECT_FALSE(store_->LookupAndSetCurrent(kOther, "bob"));
  EXPECT_FALSE(store_->LookupAndSetCurrent(kUaa, "carol"));
  EXPECT_EQ(*fileText(), before);
  // In memory the target is current without a context, until a login sets one.
  EXPECT_THROW(store_->GetCurrent(), base::QuietExit);
  EXPECT_THAT(
      ui_->failures,
      ElementsAre("No UAA context set. Login to a UAA using the 'zorvit uaa login' command"));
}

// Three targets: the first with two contexts (rows 1 and 2), the second
// without contexts (row 3), the third with one (row 4).
class NumberedRowsTest : public TargetsStoreTest {
 protected:
  // The first target holds a current context but is itself not current; the second is current.
  // LoadConfig then reads them from the file.
  void SetUp() override {
    TargetsStoreTest::SetUp();
    Target first{};
    first.TargetURL = "https://one";
    first.Contexts["bob"].UserName = "bob";
    first.Contexts["admin"].ClientID = "admin";
    first.Contexts["admin"].Current = true;
    Target second{};
    second.TargetURL = "https://two";
    second.Current = true;
    Target third{};
    third.TargetURL = "https://three";
    third.Contexts["x"].ClientID = "x";
    writeFile(EncodeTargets({first, second, third}));
    store_->LoadConfig();
  }
};

TEST_F(NumberedRowsTest, EachRowSelectsItsTargetAndContext) {
  struct Case {
    std::int64_t id;
    std::string current;
  } cases[] = {
      {1, "https://one:admin"},
      {2, "https://one:bob"},
      {3, "https://two:"},
      {4, "https://three:x"},
      {5, ""},
      {99, ""},
  };
  // Cases share one store, so each starts from the previous selection; the flag count also shows
  // that earlier flags are cleared.
  for (const Case& c : cases) {
    store_->SetCurrentForID(c.id);
    EXPECT_EQ(savedCurrent(), c.current) << c.id;
    // Exactly one flag set among the contexts of every target.
    int flags = 0;
    for (const Target& target : saved()) {
      for (const auto& [key, context] : target.Contexts) flags += context.Current;
    }
    // Row 3 selects a target without contexts, and rows 5 and 99 lie past the last row and leave
    // no target current; all three leave no context flagged, including the admin flag seeded in
    // SetUp.
    EXPECT_EQ(flags, c.current.empty() || c.id == 3 ? 0 : 1) << c.id;
  }
}

TEST_F(NumberedRowsTest, AnIDBelowOneChangesNothing) {
  std::string before = *fileText();
  // Unlike rows past the end, ids below one do not even rewrite the file.
  for (std::int64_t id : {0, -1}) {
    store_->SetCurrentForID(id);
    EXPECT_EQ(*fileText(), before) << id;
  }
}

TEST_F(TargetsStoreTest, GetCurrentGivesTheCurrentTargetContextAndInstance) {
  login(kUaa, UserToken("bob"));
  login(kOther, ClientToken("admin"), kOtherInstance);
  // Row 1 is bob, the only context of the first target.
  store_->SetCurrentForID(1);
  // i1 is the guid of kUaaInstance, the instance the first login stored.
  answerInstance("i1", "uaa-one");

  CurrentTarget current = store_->GetCurrent();
  EXPECT_EQ(current.target.URL(), kUaa);
  EXPECT_EQ(current.context.UserName, "bob");
  EXPECT_EQ(current.context.TokenType(), "bearer");
  EXPECT_EQ(current.instance.Name, "uaa-one");
  // A successful lookup prints nothing.
  EXPECT_TRUE(ui_->said.empty());
}

TEST_F(TargetsStoreTest, GetCurrentFailsWithoutTargetContextOrInstance) {
  struct Case {
    std::function<void()> arrange;
    std::string failure;
  } cases[] = {
      {[] {}, "No UAA target set. Login to a UAA using the 'zorvit uaa login' command"},
      {[this] {
         // The undecodable token makes the target current without any context.
         login(kUaa, uaa::TokenResponse{"bearer", "bad", ""});
       },
       "No UAA context set. Login to a UAA using the 'zorvit uaa login' command"},
      {[this] {
         // Target and context are set, but the instance fetch is answered with nothing.
         login(kUaa, UserToken("bob"));
         answerInstance("i1", std::nullopt);
       },
       "Failed to fetch target UAA's info"},
  };
  for (const Case& c : cases) {
    // Cases share the store and the UI, so only the failures are cleared; each case builds on the
    // state the one before it left.
    ui_->failures.clear();
    c.arrange();
    EXPECT_THROW(store_->GetCurrent(), base::QuietExit);
    EXPECT_THAT(ui_->failures, ElementsAre(c.failure));
  }
}

}  // namespace
}  // namespace zorvit::uaac
