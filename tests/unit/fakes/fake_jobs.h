#pragma once
// A job waiter for tests of the layers above it: it waits for nothing,
// records every wait as "WAIT PATH stop" or "WAIT PATH held" (whether an
// interruption stops it) in `waits` and through `onEvent`, and answers each
// wait on a job with the next of `outcomes[PATH]`, or complete once those
// are spent. Install it with
//   base::ScopedReplace<cf::JobsInterface> jobs(cf::Jobs, std::make_unique<FakeJobs>());

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cf/jobs.h"

namespace zorvit::fakes {

class FakeJobs : public cf::JobsInterface {
 public:
  std::map<std::string, std::deque<cf::JobOutcome>> outcomes;
  std::vector<std::string> waits;
  std::function<void(const std::string&)> onEvent = [](const std::string&) {};

  cf::JobOutcome Wait(const std::string& path, const cf::JobWait& how) override {
    std::string wait = "WAIT " + path + (how.stopOnInterrupt ? " stop" : " held");
    waits.push_back(wait);
    onEvent(wait);
    std::deque<cf::JobOutcome>& next = outcomes[path];
    if (next.empty()) return {cf::JobEnd::kComplete, ""};
    cf::JobOutcome outcome = next.front();
    next.pop_front();
    return outcome;
  }
};

}  // namespace zorvit::fakes
