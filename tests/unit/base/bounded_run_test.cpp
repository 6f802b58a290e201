#include "base/bounded_run.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "base/files.h"

namespace zorvit::base {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether the process has ended (a zombie not yet reaped by whoever inherited it has).
bool ended(pid_t pid) {
  auto stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  auto state = stat->substr(stat->rfind(')') + 2, 1);
  return state == "Z" || state == "X";
}

TEST(BoundedRunTest, GivesBackWhatTheWorkReturned) {
  // More than a pipe holds: the text is read while the copy writes it.
  std::string big(1 << 20, 'x');
  struct Case {
    std::string name;
    std::function<std::optional<std::string>()> work;
    std::optional<std::string> want;
  } cases[] = {
      {"a text", [] { return std::optional<std::string>("names"); }, "names"},
      {"an empty text", [] { return std::optional<std::string>(""); }, ""},
      {"a large text", [&] { return std::optional(big); }, big},
      {"nothing", [] { return std::optional<std::string>(); }, std::nullopt},
      {"a throw", []() -> std::optional<std::string> { throw std::runtime_error("no"); },
       std::nullopt},
      // Ended with success, but without handing a text over.
      {"an exit on the way", []() -> std::optional<std::string> { ::_exit(0); }, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunBounded(10s, c.work), c.want) << c.name;
  }
}

// The copy and what it started share a group, which is killed whole: a hung
// child is stopped with the copy that waits for it.
TEST(BoundedRunTest, PastTheLimitTheCopyAndItsChildrenAreKilled) {
  fs::path pidFile = fs::temp_directory_path() / ("bounded-run-" + std::to_string(::getpid()));
  std::string command = "sleep 30 & echo $! > " + pidFile.string() + "; wait";
  auto start = Clock::now();
  EXPECT_EQ(RunBounded(300ms,
                       [&]() -> std::optional<std::string> {
                         (void)std::system(command.c_str());
                         return "too late";
                       }),
            std::nullopt);
  EXPECT_LT(Clock::now() - start, 5s);
  pid_t sleeper = 0;
  std::ifstream(pidFile) >> sleeper;
  fs::remove(pidFile);
  ASSERT_GT(sleeper, 0);
  for (int i = 0; i < 100 && !ended(sleeper); ++i) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(ended(sleeper));
}

// SIGTERM, SIGHUP or SIGINT end the wait, not this process, and are not left
// pending for it; the copy is killed as at the limit.
TEST(BoundedRunTest, AStopSignalEndsTheWaitInsteadOfTheProcess) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    auto start = Clock::now();
    EXPECT_EQ(RunBounded(30s,
                         [signal]() -> std::optional<std::string> {
                           ::kill(::getppid(), signal);
                           std::this_thread::sleep_for(30s);
                           return "too late";
                         }),
              std::nullopt)
        << signal;
    EXPECT_LT(Clock::now() - start, 5s) << signal;
    sigset_t pending;
    sigpending(&pending);
    EXPECT_FALSE(sigismember(&pending, signal)) << signal;
  }
}

}  // namespace
}  // namespace zorvit::base
