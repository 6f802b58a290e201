#pragma once
// Fixtures of the targets store's tests: a temporary configuration directory,
// a recording UI, a query client that answers service instances from a table
// (no cf target is set, so no lookup is cached and each fetch asks), and
// access tokens made from claims.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"
#include "cf/cf_test_env.h"
#include "fakes/fake_curl.h"
#include "fakes/fake_ui.h"
#include "uaac/targets.h"

namespace zorvit::uaac::testing {

// An access token carrying `claims` (a JSON object); header and signature are not read.
inline std::string Token(const std::string& claims) {
  return "eyJhbGciOiJIUzI1NiJ9." + base::EncodeBase64URL(claims) + ".sig";
}

class TargetsTest : public cf::testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    auto ui = std::make_unique<fakes::FakeUI>();
    ui_ = ui.get();
    uiSlot_ = std::make_unique<base::ScopedReplace<terminal::UI>>(global::UI, std::move(ui));
    auto curl = std::make_unique<fakes::FakeCurl>();
    curl_ = curl.get();
    curlSlot_ = std::make_unique<base::ScopedReplace<cf::CurlInterface>>(cf::Curl, std::move(curl));
    store_ = NewTargets();
  }

  void TearDown() override {
    store_.reset();
    curlSlot_.reset();
    uiSlot_.reset();
    CfEnvironment::TearDown();
  }

  std::filesystem::path file() const { return configDir() / "uaac.json"; }

  // The file's content; nothing when it does not exist.
  std::optional<std::string> fileText() const {
    std::ifstream in(file(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // A store that has read the file afresh, as the next invocation would.
  std::unique_ptr<TargetsInterface> reloaded() const {
    auto store = NewTargets();
    store->LoadConfig();
    return store;
  }

  // Answers the instance `guid` as named `name`; nothing: it cannot be fetched.
  void answerInstance(const std::string& guid, std::optional<std::string> name) {
    std::string path = "/v3/service_instances/" + guid;
    curl_->resources[path] =
        name ? std::optional(cf::testing::Resource(*name, guid, path)) : std::nullopt;
  }

  fakes::FakeUI* ui_ = nullptr;
  fakes::FakeCurl* curl_ = nullptr;
  std::unique_ptr<TargetsInterface> store_;

 private:
  std::unique_ptr<base::ScopedReplace<terminal::UI>> uiSlot_;
  std::unique_ptr<base::ScopedReplace<cf::CurlInterface>> curlSlot_;
};

}  // namespace zorvit::uaac::testing
