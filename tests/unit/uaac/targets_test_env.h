#pragma once
// Fixtures of the targets store's tests: a temporary configuration directory,
// a recording UI, a query client that answers GetItem from a table, and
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
#include "fakes/fake_ui.h"
#include "uaac/targets.h"

namespace zorvit::uaac::testing {

// A query client that answers GetItem from `items` (nothing stands for a failed
// call) and fails the test on any other call or path.
class ItemCurl : public cf::testing::FakeCurl {
 public:
  std::map<std::string, std::optional<cf::Item>> items;
  std::vector<std::string> fetched;

  std::optional<cf::Item> GetItem(const std::string& path) override {
    fetched.push_back(path);
    auto found = items.find(path);
    if (found == items.end()) {
      ADD_FAILURE() << "ItemCurl: nobody expected GetItem(\"" << path << "\")";
      return std::nullopt;
    }
    return found->second;
  }
};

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
    auto curl = std::make_unique<ItemCurl>();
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

  fakes::FakeUI* ui_ = nullptr;
  ItemCurl* curl_ = nullptr;
  std::unique_ptr<TargetsInterface> store_;

 private:
  std::unique_ptr<base::ScopedReplace<terminal::UI>> uiSlot_;
  std::unique_ptr<base::ScopedReplace<cf::CurlInterface>> curlSlot_;
};

}  // namespace zorvit::uaac::testing
