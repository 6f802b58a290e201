#pragma once
// Test fixtures of the cf layer: a temporary HOME holding the configuration
// directory and the cf tool's home, a chosen current target, and v3 resources
// as the decoder leaves them (the fake query client that answers them is
// fakes/fake_curl.h).

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fstream>

#include "base/base64.h"
#include "cf/caches.h"
#include "cf/curl.h"
#include "global/global.h"

namespace zorvit::cf::testing {

namespace fs = std::filesystem;

// Sets the local time zone (a POSIX TZ text such as "UTC0" or "IST-5:30") for one scope.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      ::setenv("TZ", saved_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Owns a fresh temporary directory and puts the process-wide environment
// (ConfigDir, CfHomeDir, NoCache, the current user, the cache time-outs) back
// as it was when the test ends.
class CfEnvironment : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zorvit-cf-XXXXXX").string();
    root_ = fs::path(::mkdtemp(pattern.data()));
    savedEnv_ = global::Env();
    savedUser_ = global::CurrentUserInfo();
    savedCaches_ = Caches();
    global::Env().ConfigDir = (root_ / ".zorvit").string();
    global::Env().CfHomeDir = root_.string();
    global::Env().NoCache = false;
    global::CurrentUserInfo().reset();
    fs::create_directory(global::Env().ConfigDir);
  }

  void TearDown() override {
    global::Env() = savedEnv_;
    global::CurrentUserInfo() = savedUser_;
    Caches() = savedCaches_;
    fs::remove_all(root_);
  }

  // Makes `user` the current target without reading any file.
  static void SetCurrentUser(global::UserInfo user) { global::CurrentUserInfo() = user; }

  // A fully targeted user: endpoint, user, org and space.
  static global::UserInfo TargetedUser() {
    return {"https://api.example.com",
            "user@example.com",
            "org1",
            "org1-guid",
            "/v3/organizations/org1-guid",
            "dev",
            "dev-guid",
            "/v3/spaces/dev-guid"};
  }

  // Writes the cf tool's config.json naming `user` as the current target, as
  // a log-in leaves it (a bearer JWT carries the user's name).
  void WriteCfConfig(const global::UserInfo& user) const {
    std::string token = base::EncodeBase64URL(R"({"alg":"HS256","typ":"JWT"})") + "." +
                        base::EncodeBase64URL(R"({"user_name":")" + user.Name + R"("})") + "." +
                        base::EncodeBase64URL("signature");
    fs::create_directories(root_ / ".cf");
    std::ofstream(root_ / ".cf" / "config.json")
        << R"({"ConfigVersion":3,"Target":")" << user.API << R"(","AccessToken":"bearer )" << token
        << R"(","OrganizationFields":{"GUID":")" << user.OrgGUID << R"(","Name":")" << user.Org
        << R"("},"SpaceFields":{"GUID":")" << user.SpaceGUID << R"(","Name":")" << user.Space
        << R"("}})";
  }

  fs::path root() const { return root_; }
  fs::path configDir() const { return global::Env().ConfigDir; }

  // ConfigDir/cf_lookup/H(api)/H(user) of `user`.
  fs::path userDir(const global::UserInfo& user) const {
    return configDir() / "cf_lookup" / global::Md5Hash(user.API) / global::Md5Hash(user.Name);
  }

  // Every regular file under ConfigDir, as paths relative to it.
  std::vector<std::string> filesUnderConfigDir() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(configDir())) {
      if (entry.is_regular_file())
        files.push_back(fs::relative(entry.path(), configDir()).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

 private:
  fs::path root_;
  global::Environment savedEnv_;
  std::optional<global::UserInfo> savedUser_;
  std::vector<CacheType> savedCaches_;
};

// A v3 resource as the decoder leaves it: name, GUID, the path of its self
// link and, for a managed service instance, its plan's GUID.
inline CurlResource Resource(std::string name, std::string guid, std::string url = "",
                             std::string planGUID = "") {
  CurlResource resource;
  resource.Name = std::move(name);
  resource.GUID = std::move(guid);
  resource.URL = std::move(url);
  resource.ServicePlanGUID = std::move(planGUID);
  return resource;
}

// The resources of a list answer that holds these items.
inline std::vector<CurlResource> Resources(const ItemList& items) {
  std::vector<CurlResource> resources;
  for (const Item& item : items) resources.push_back(Resource(item.Name, item.GUID, item.URL));
  return resources;
}

}  // namespace zorvit::cf::testing
