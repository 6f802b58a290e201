#pragma once
// A SCIM client for tests of the readers built on the general request alone:
// each record operation fails the test, so a reader that takes another road
// is caught. The test's own class answers Request.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "uaa/scim.h"

namespace zorvit::uaa {

class RequestOnlyScim : public Scim {
 public:
  base::Status CreateClient(const Client&) override { return unexpected(); }
  base::Status CreateUser(const User&) override { return unexpected(); }
  base::Status DeleteClient(const std::string&) override { return unexpected(); }
  base::Status DeleteUser(const std::string&) override { return unexpected(); }
  base::Result<std::optional<Client>> GetClient(const std::string&) override {
    return base::Error{unexpected().error()};
  }
  base::Result<std::optional<std::vector<Client>>> GetClients(std::int64_t, std::int64_t) override {
    return base::Error{unexpected().error()};
  }
  base::Result<std::optional<User>> GetUser(const std::string&) override {
    return base::Error{unexpected().error()};
  }
  base::Result<std::optional<std::vector<User>>> GetUsers(std::int64_t, std::int64_t) override {
    return base::Error{unexpected().error()};
  }
  base::Status PutClient(const Client&) override { return unexpected(); }
  base::Status PutUser(const User&) override { return unexpected(); }

 private:
  static base::Status unexpected() {
    ADD_FAILURE() << "only Request is expected";
    return base::Error{"unexpected"};
  }
};

}  // namespace zorvit::uaa
