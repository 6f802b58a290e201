#include "cf/jobs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>

#include "cf_test_env.h"
#include "fakes/fake_curl.h"
#include "shell/interrupts.h"

namespace zorvit::cf {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using ::testing::ElementsAre;

// A job as the Cloud Controller answers it, in `state`, with these error details.
CurlResource job(const std::string& state, std::vector<std::string> details = {}) {
  CurlResource resource = testing::Resource("", "j1", "/v3/jobs/j1");
  resource.State = state;
  for (const std::string& detail : details) {
    if (resource.ErrorCode.empty()) {
      resource.ErrorCode = "CF-UnableToPerform";
      resource.ErrorDescription = detail;
    }
    resource.ErrorDetails.push_back(detail);
  }
  return resource;
}

// A job's polls answered in turn (nothing: the poll failed), each one's time
// recorded. The waits between polls are real.
class PolledJob : public fakes::FakeCurl {
 public:
  std::deque<std::optional<CurlResource>> answers;
  std::vector<Clock::time_point> at;
  // Called at each poll, as a Ctrl-C that comes while cf runs.
  std::function<void()> during;

  std::optional<CurlResource> GetResource(const std::string& path) override {
    asked.push_back(path);
    at.push_back(Clock::now());
    if (during) during();
    if (answers.empty()) {
      ADD_FAILURE() << "PolledJob: a poll more than expected";
      return std::nullopt;
    }
    std::optional<CurlResource> answer = std::move(answers.front());
    answers.pop_front();
    return answer;
  }
};

class JobsTest : public ::testing::Test {
 protected:
  JobsTest() : job_(*fake_), replace_(Curl, std::move(fake_)) {}

  JobOutcome wait(milliseconds limit = std::chrono::minutes(30), bool stopOnInterrupt = true) {
    start_ = Clock::now();
    JobWait how;
    how.limit = limit;
    how.stopOnInterrupt = stopOnInterrupt;
    how.onPoll = [this] { ++going_; };
    return Jobs->Wait("/v3/jobs/j1", how);
  }
  milliseconds sinceStart(std::size_t poll) const {
    return std::chrono::duration_cast<milliseconds>(job_.at.at(poll) - start_);
  }

  std::unique_ptr<PolledJob> fake_ = std::make_unique<PolledJob>();
  PolledJob& job_;
  base::ScopedReplace<CurlInterface> replace_;
  Clock::time_point start_;
  int going_ = 0;
};

TEST_F(JobsTest, CompleteAtTheFirstPollASecondIn) {
  job_.answers = {job("COMPLETE")};
  JobOutcome outcome = wait();
  EXPECT_EQ(outcome.end, JobEnd::kComplete);
  EXPECT_EQ(outcome.detail, "");
  EXPECT_THAT(job_.asked, ElementsAre("/v3/jobs/j1"));
  EXPECT_GE(sinceStart(0), milliseconds(1000));
  EXPECT_EQ(going_, 0);
}

// A broker's job is POLLING while it asks the broker; the second poll waits
// half as long again as the first.
TEST_F(JobsTest, AFailedJobGivesItsErrorDetailsOneALine) {
  job_.answers = {job("POLLING"), job("FAILED", {"The broker refused", "", "No capacity"})};
  JobOutcome outcome = wait();
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  EXPECT_EQ(outcome.detail, "The broker refused\nNo capacity");
  EXPECT_EQ(going_, 1);
  ASSERT_EQ(job_.at.size(), 2u);
  EXPECT_GE(job_.at[1] - job_.at[0], milliseconds(1500));
}

TEST_F(JobsTest, AFailedJobWithoutDetailsStillSaysSo) {
  job_.answers = {job("FAILED")};
  JobOutcome outcome = wait();
  EXPECT_EQ(outcome.end, JobEnd::kFailed);
  EXPECT_EQ(outcome.detail, "The job failed without giving a reason");
}

TEST_F(JobsTest, APollThatFailsIsNotTheEnd) {
  job_.answers = {std::nullopt, job("COMPLETE")};
  EXPECT_EQ(wait().end, JobEnd::kComplete);
  EXPECT_EQ(job_.asked.size(), 2u);
}

TEST_F(JobsTest, GivesUpAtTheLimitEvenBeforeTheFirstSecond) {
  job_.answers = {job("PROCESSING")};
  JobOutcome outcome = wait(milliseconds(200));
  EXPECT_EQ(outcome.end, JobEnd::kGaveUp);
  // Polled once, at the limit, not a second later.
  ASSERT_EQ(job_.at.size(), 1u);
  EXPECT_LT(sinceStart(0), milliseconds(900));

  EXPECT_EQ(wait(milliseconds(0)).end, JobEnd::kGaveUp);
  EXPECT_EQ(job_.asked.size(), 1u);
}

// A recorded interruption lasts for the process: these run in a child.
TEST_F(JobsTest, AnInterruptionStopsTheWaitOnlyWhenAskedTo) {
  EXPECT_EXIT(
      {
        shell::DeferredInterrupts deferred;
        ::raise(SIGINT);
        bool stopped = wait().end == JobEnd::kInterrupted && job_.asked.empty();
        ::_exit(stopped ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        shell::DeferredInterrupts deferred;
        ::raise(SIGINT);
        job_.answers = {job("COMPLETE")};
        bool waited = wait(std::chrono::minutes(30), false).end == JobEnd::kComplete &&
                      job_.asked.size() == 1;
        ::_exit(waited ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// A Ctrl-C stops the cf of the moment too: the poll it spoils is no fault of the job.
TEST_F(JobsTest, AnInterruptionDuringAPollIsNoUnreadableJob) {
  EXPECT_EXIT(
      {
        shell::DeferredInterrupts deferred;
        job_.during = [] { ::raise(SIGINT); };
        job_.answers = {std::nullopt};
        bool stopped = wait().end == JobEnd::kInterrupted && job_.asked.size() == 1;
        ::_exit(stopped ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zorvit::cf
