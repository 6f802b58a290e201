#pragma once
// Waiting for a Cloud Controller job: the v3 API answers a creation or
// deletion that goes on after the answer (a managed service instance, a
// binding of one, an app's deletion) with a job to poll until it ends.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/process_value.h"

namespace zorvit::cf {

enum class JobEnd {
  kComplete,
  kFailed,
  // The time limit passed first; the job may still end later.
  kGaveUp,
  // An interruption came (see shell/interrupts.h) and the wait was to stop for it.
  kInterrupted,
  // The job could not be read, three polls running.
  kUnreadable,
};

struct JobOutcome {
  JobEnd end = JobEnd::kComplete;
  // A failed job's error details, one a line; why the job could not be read.
  std::string detail;
};

struct JobWait {
  // How long to wait in all before giving up.
  std::chrono::milliseconds limit = std::chrono::minutes(30);
  // Whether an interruption stops the wait (while interruptions are only
  // recorded); when false the wait goes on to the job's end or the limit.
  bool stopOnInterrupt = true;
  // Called after every poll that found the job still going.
  std::function<void()> onPoll;
};

class JobsInterface {
 public:
  virtual ~JobsInterface() = default;
  // Polls the job at `path` (a "/v3/jobs/GUID" path) until it is COMPLETE or
  // FAILED: the first poll after a second, then backing off to at most five
  // seconds between polls.
  virtual JobOutcome Wait(const std::string& path, const JobWait& how) = 0;
};

// The one job waiter of the process.
extern base::ProcessValue<JobsInterface> Jobs;

}  // namespace zorvit::cf
