/*
 * Tests how environment variables are read into the shared Env() record. Each case sets a variable
 * through ScopedEnv, calls a reader such as ReadNoCache or SetCfHomeDir, and checks the field it
 * writes. UserInfo validity and its org hash are checked separately.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "global/global.h"

namespace zorvit::global {
namespace {

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string before setenv can replace the storage that getenv
    // pointed to; if the variable was unset, old_ stays empty and the destructor unsets it.
    if (const char* old = getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(EnvironmentTest, NoCacheAcceptsOnlyBooleanTexts) {
  struct Case {
    const char* value;
    bool noCache;
  } cases[] = {{"TRUE", true}, {"t", true},  {"1", true},     {"yes", false},
               {"", false},    {"0", false}, {nullptr, false}};
  for (const Case& c : cases) {
    ScopedEnv env("ZORVIT_NO_CACHE", c.value);
    // The field is first set to the opposite of the expected result, so the check fails if
    // ReadNoCache leaves it untouched instead of writing it.
    Env().NoCache = !c.noCache;
    ReadNoCache();
    EXPECT_EQ(Env().NoCache, c.noCache) << (c.value ? c.value : "unset");
  }
}

TEST(EnvironmentTest, CfHomeMustExist) {
  auto existing = std::filesystem::temp_directory_path();
  {
    ScopedEnv env("CF_HOME", existing.c_str());
    SetCfHomeDir();
    EXPECT_EQ(Env().CfHomeDir, existing.string());
  }
  {
    // A CF_HOME naming a folder that does not exist leaves CfHomeDir empty; it does not fall back
    // to the home folder.
    ScopedEnv env("CF_HOME", "/nonexistent/zorvit-cf-home");
    SetCfHomeDir();
    EXPECT_EQ(Env().CfHomeDir, "");
  }
  {
    // An empty CF_HOME counts as unset and falls back to HomeDir().
    ScopedEnv env("CF_HOME", "");
    SetCfHomeDir();
    EXPECT_EQ(Env().CfHomeDir, HomeDir());
  }
}

TEST(UserInfoTest, ValidWithoutGuids) {
  UserInfo info{"https://api", "me", "org", "", "/v2/organizations/1", "dev", "", "/v2/spaces/2"};
  EXPECT_TRUE(info.IsValid());
  // Clearing the space URL alone makes the info invalid, while the empty GUID fields did not.
  info.SpaceURL.clear();
  EXPECT_FALSE(info.IsValid());
  EXPECT_EQ(info.GetOrgHash(), Md5Hash("org"));
}

}  // namespace
}  // namespace zorvit::global
