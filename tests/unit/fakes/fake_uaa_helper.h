#pragma once
// The UAA instance helper for tests of the commands that use it: FetchInstance
// finds `instance` by its name and fails as the real helper does for any other
// name; AskForAdminClientSecret answers `adminSecret`, counted in `asked`, or
// fails the test when there is none to give. Each name asked for is recorded
// in `fetched`, and as "FetchInstance NAME" through `onEvent`.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/helpers/uaa.h"
#include "global/global.h"

namespace zorvit::fakes {

class FakeUaaHelper : public commands::helpers::UaaInterface {
 public:
  commands::helpers::UaaInstance instance;
  std::optional<std::string> adminSecret = "admin-secret";
  int asked = 0;
  std::vector<std::string> fetched;
  std::function<void(const std::string&)> onEvent = [](const std::string&) {};

  std::string AskForAdminClientSecret(const cli::Context&) override {
    ++asked;
    if (!adminSecret) {
      ADD_FAILURE() << "unexpected AskForAdminClientSecret";
      return "";
    }
    return *adminSecret;
  }

  commands::helpers::UaaInstance FetchInstance(const std::string& name) override {
    fetched.push_back(name);
    onEvent("FetchInstance " + name);
    if (name != instance.item.Name) {
      global::UI->Failed("Zorvit UAA service instance %s not found", name);
    }
    return instance;
  }
};

}  // namespace zorvit::fakes
