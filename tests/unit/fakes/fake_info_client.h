#pragma once
// A server-info client factory for tests of the log-in: every client made and
// every probe is recorded in `events` ("info client URL skip=BOOL ca=FILE",
// "probe", "probe for the passcode prompt") and passed to `onEvent`, for tests
// that check the order of calls across several fakes. Each probe answers
// `serverError`, and the passcode prompt `passcodePrompt`. Install it with
//   base::ScopedReplace<uaa::InfoClientFactoryInterface> info(
//       uaa::InfoClientFactory, std::make_unique<FakeInfoClientFactory>());

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/format.h"
#include "base/result.h"
#include "uaa/info.h"

namespace zorvit::fakes {

class FakeInfoClientFactory : public uaa::InfoClientFactoryInterface {
 public:
  // When set, New fails with this text (as for an unreadable CA file).
  std::optional<std::string> newError;
  // What every probe of the server answers.
  base::Status serverError;
  // What the server's "/login" offers as the passcode prompt.
  std::optional<std::string> passcodePrompt;
  std::vector<std::string> events;
  std::function<void(const std::string&)> onEvent = [](const std::string&) {};

  base::Result<std::unique_ptr<uaa::InfoClient>> New(const std::string& url, bool skip,
                                                     const std::string& ca) override {
    record(base::Sprintf("info client %s skip=%v ca=%s", url, skip, ca));
    if (newError) return base::Error{*newError};
    return std::unique_ptr<uaa::InfoClient>(std::make_unique<Client>(*this));
  }

 private:
  class Client : public uaa::InfoClient {
   public:
    explicit Client(FakeInfoClientFactory& factory) : factory_(factory) {}
    base::Status Server() override {
      factory_.record("probe");
      return factory_.serverError;
    }
    base::Result<std::optional<std::string>> PasscodePrompt() override {
      factory_.record("probe for the passcode prompt");
      if (!factory_.serverError.ok()) return base::Error{factory_.serverError.error()};
      return factory_.passcodePrompt;
    }

   private:
    FakeInfoClientFactory& factory_;
  };

  void record(const std::string& event) {
    events.push_back(event);
    onEvent(event);
  }
};

}  // namespace zorvit::fakes
