#pragma once
// A SCIM client for tests of the uaa commands that send requests of their
// own (PUT .../secret, PUT .../password): it records each request and answers
// every one alike, and a factory that records each client it makes.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commands/uaa/fake_scim.h"
#include "json/json.h"
#include "uaa/scim.h"

namespace zorvit::commands::uaa::fakes {

// The requests sent, as "METHOD PATH BODY", and how to answer them: with
// 200, or with `failureStatus` and the error when `answer` is one.
struct SentRequests {
  std::vector<std::string> requests;
  base::Status answer;
  int failureStatus = 400;
};

class RequestRecordingScim : public FakeScim {
 public:
  explicit RequestRecordingScim(std::shared_ptr<SentRequests> sent)
      : FakeScim(std::make_shared<ScimRecord>()), sent_(std::move(sent)) {}

  zorvit::uaa::ScimResponse Request(const std::string& method, const std::string& path,
                                    const std::optional<json::OrderedJson>& body,
                                    const std::map<std::string, std::string>& headers) override {
    EXPECT_TRUE(headers.empty());
    sent_->requests.push_back(method + " " + path + " " + (body ? json::Encode(*body) : ""));
    return {sent_->answer.ok() ? 200 : sent_->failureStatus, "", sent_->answer};
  }

 private:
  std::shared_ptr<SentRequests> sent_;
};

class RecordingScimFactory : public zorvit::uaa::ScimFactoryInterface {
 public:
  std::shared_ptr<SentRequests> sent = std::make_shared<SentRequests>();
  std::vector<std::string> madeFor;  // "URL TOKEN_TYPE ACCESS_TOKEN", a client made for each

  base::Result<std::unique_ptr<zorvit::uaa::Scim>> New(
      const zorvit::uaa::Target& target, const zorvit::uaa::Context& context) override {
    madeFor.push_back(target.URL() + " " + context.TokenType() + " " + context.AccessToken());
    return std::unique_ptr<zorvit::uaa::Scim>(std::make_unique<RequestRecordingScim>(sent));
  }
};

}  // namespace zorvit::commands::uaa::fakes
