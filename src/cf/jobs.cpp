/*
 * Polls a Cloud Controller job through Curl->GetResource until it ends, the time limit passes, an
 * interruption stops the wait or the job stays unreadable. SleepFor waits in short steps so that
 * interruptions are seen. Wait sleeps before each poll with a growing delay, counts unreadable
 * polls in a row, and calls the caller's onPoll while the job goes on. FailureOf turns a failed
 * job's details into the outcome text.
 */
#include "cf/jobs.h"

#include <time.h>

#include <algorithm>

#include "base/format.h"
#include "base/strings.h"
#include "cf/curl.h"
#include "shell/interrupts.h"

namespace zorvit::cf {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kFirstDelay{1000};
constexpr milliseconds kLongestDelay{5000};
// Unreadable polls in a row that end the wait; any readable poll sets the count back to zero.
constexpr int kUnreadablePolls = 3;

bool IsKnownState(const std::string& state) {
  return state == "PROCESSING" || state == "POLLING" || state == "COMPLETE" || state == "FAILED";
}

bool Interrupted() {
  return shell::DeferredInterrupts::Received() != 0;
}

// Sleeps `delay`, in short steps so that an interruption ends it soon when
// `stopOnInterrupt`; true when it was so ended.
bool SleepFor(milliseconds delay, bool stopOnInterrupt) {
  const Clock::time_point until = Clock::now() + delay;
  while (Clock::now() < until) {
    if (stopOnInterrupt && Interrupted()) return true;
    // Steps of at most 100 ms let an interruption end the sleep within about that time.
    auto step = std::min<Clock::duration>(until - Clock::now(), milliseconds(100));
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(step).count();
    // nanosleep takes whole seconds and the remaining nanoseconds: 100 ms becomes {0, 100000000}.
    timespec pause{static_cast<time_t>(nanos / 1000000000), static_cast<long>(nanos % 1000000000)};
    ::nanosleep(&pause, nullptr);
  }
  // Checked once more, because an interruption may come during the last step.
  return stopOnInterrupt && Interrupted();
}

class jobs : public JobsInterface {
 public:
  JobOutcome Wait(const std::string& path, const JobWait& how) override {
    const Clock::time_point deadline = Clock::now() + how.limit;
    milliseconds delay = kFirstDelay;
    int unreadable = 0;
    while (true) {
      milliseconds left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
      // `left` is rounded down to whole milliseconds; at zero the wait gives up before sleeping
      // again.
      if (left <= milliseconds::zero()) return {JobEnd::kGaveUp, ""};
      // The sleep is cut to what is left, so it never runs past the deadline.
      if (SleepFor(std::min(delay, left), how.stopOnInterrupt)) return {JobEnd::kInterrupted, ""};
      // The sleeps run 1000, 1500, 2250, 3375 ms and then stay at 5000, because 5062 is capped.
      delay = std::min(delay * 3 / 2, kLongestDelay);
      std::optional<CurlResource> job = Curl->GetResource(path);
      // A Ctrl-C stops the `cf` of the moment too: its failed poll means nothing.
      if (how.stopOnInterrupt && Interrupted()) return {JobEnd::kInterrupted, ""};
      // An answer that is no job in a known state tells nothing either.
      if (job && (job->GUID.empty() || !IsKnownState(job->State))) job.reset();
      if (!job) {
        if (++unreadable == kUnreadablePolls) {
          return {JobEnd::kUnreadable, base::Sprintf("The job %s could not be read", path)};
        }
        // An unreadable poll goes on to the next sleep, and the deadline is still checked before
        // it.
        continue;
      }
      unreadable = 0;
      if (job->State == "COMPLETE") return {JobEnd::kComplete, ""};
      if (job->State == "FAILED") return {JobEnd::kFailed, FailureOf(*job)};
      // Reached only for PROCESSING and POLLING.
      if (how.onPoll) how.onPoll();
    }
  }

 private:
  static std::string FailureOf(const CurlResource& job) {
    std::vector<std::string> details;
    for (const std::string& detail : job.ErrorDetails) {
      if (!detail.empty()) details.push_back(detail);
    }
    // Empty details are dropped; when none remain, a fixed text stands in for the reason.
    if (details.empty()) return "The job failed without giving a reason";
    return base::Join(details, "\n");
  }
};

std::unique_ptr<JobsInterface> NewJobs() {
  return std::make_unique<jobs>();
}

}  // namespace

base::ProcessValue<JobsInterface> Jobs{&NewJobs};

}  // namespace zorvit::cf
