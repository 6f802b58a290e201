#pragma once
// A targets store for tests of the commands above it: it records every
// operation in `calls` and every login in `logins`, gives `current` from
// GetCurrent, and answers LookupAndSetCurrent from `known`. Install it with
//   base::ScopedReplace<uaac::TargetsInterface> targets(uaac::Targets,
//                                                       std::make_unique<FakeTargets>());

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "global/global.h"
#include "uaac/targets.h"

namespace zorvit::fakes {

class FakeTargets : public uaac::TargetsInterface {
 public:
  struct Login {
    std::string url;
    std::string cfInstanceURL;
    bool skipSslVerify = false;
    std::string caCertFile;
    uaa::TokenResponse tr;
  };

  // What GetCurrent gives; without it GetCurrent fails the command with
  // `getCurrentFailure`, as the store does when nothing is current.
  std::optional<uaac::CurrentTarget> current;
  std::string getCurrentFailure =
      "No UAA target set. Login to a UAA using the 'zorvit uaa login' command";
  // (url, context key) pairs that LookupAndSetCurrent finds.
  std::set<std::pair<std::string, std::string>> known;

  // Every operation, in order: "GetCurrent", "GetCurrentAsStored", "LoadConfig",
  // "LookupAndSetCurrent URL KEY", "PrintAll", "PrintCurrent", "SetCurrent URL", "SetCurrentForID
  // N".
  std::vector<std::string> calls;
  // The arguments of every SetCurrent.
  std::vector<Login> logins;

  uaac::CurrentTarget GetCurrent() override {
    calls.push_back("GetCurrent");
    if (!current) global::UI->Failed("%s", getCurrentFailure);
    return *current;
  }
  uaac::CurrentTarget GetCurrentAsStored() override {
    calls.push_back("GetCurrentAsStored");
    if (!current) global::UI->Failed("%s", getCurrentFailure);
    return *current;
  }
  void LoadConfig() override { calls.push_back("LoadConfig"); }
  bool LookupAndSetCurrent(const std::string& url, const std::string& context) override {
    calls.push_back("LookupAndSetCurrent " + url + " " + context);
    return known.count({url, context}) > 0;
  }
  void PrintAll() override { calls.push_back("PrintAll"); }
  void PrintCurrent() override { calls.push_back("PrintCurrent"); }
  void SetCurrent(const std::string& url, const std::string& cfInstanceURL, bool skipSslVerify,
                  const std::string& caCertFile, const uaa::TokenResponse& tr) override {
    calls.push_back("SetCurrent " + url);
    logins.push_back({url, cfInstanceURL, skipSslVerify, caCertFile, tr});
  }
  void SetCurrentForID(std::int64_t id) override {
    calls.push_back(base::Sprintf("SetCurrentForID %d", id));
  }
};

}  // namespace zorvit::fakes
