#include "cf/background_refresh.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/files.h"
#include "cf/cache_entry.h"
#include "cf/lookup_cache.h"
#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// The real refresher, with real detached processes, on an apps list that went
// stale ten minutes ago, read under the target cf's config names. Each refill
// appends a line to `calls_`, so that the test sees how many ran in any
// process. The detached refreshes are this process's children: waiting for
// them tells when they have ended, and how many there were.
class BackgroundRefreshTest : public testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    SetCurrentUser(TargetedUser());
    WriteCfConfig(TargetedUser());
    kind_ = Caches()[kAppsCache];
    dir_ = Cache->Init(kind_);
    file_ = fs::path(dir_) / kind_.Name;
    failed_ = fs::path(dir_) / ".apps.failed";
    calls_ = root() / "calls";
    Cache->Write(kind_, {{"old", "g", "u"}});
    // Written when it was fresh, as a lookup leaves it.
    setModified(file_, std::chrono::system_clock::now() - 11min);
    written_ = *base::ReadWholeFile(file_.string());
    AnswerStaleLists(true);
  }
  void TearDown() override {
    AnswerStaleLists(false);
    finished();
    CfEnvironment::TearDown();
  }

  static void setModified(const fs::path& path, TimePoint when) {
    fs::last_write_time(
        path, fs::file_time_type::clock::now() + (when - std::chrono::system_clock::now()));
  }

  StaleList read() {
    auto file = base::MappedFile::Open(file_.string());
    return {kind_, "", dir_, file->Stamp()};
  }

  // A refill that records its run, takes `pause`, then answers `answer`.
  Refill refill(Refilled answer, std::chrono::milliseconds pause = 0ms) {
    std::string calls = calls_.string();
    return {[=] {
      std::ofstream(calls, std::ios::app) << "call\n";
      std::this_thread::sleep_for(pause);
      return answer;
    }};
  }

  static Refilled list(ItemList items) { return std::optional(std::move(items)); }

  int calls() {
    auto text = base::ReadWholeFile(calls_.string());
    return text ? static_cast<int>(std::count(text->begin(), text->end(), '\n')) : 0;
  }

  // Waits for every refresh started so far to end; how many there were.
  static int finished() {
    int count = 0;
    while (::waitpid(-1, nullptr, 0) > 0) ++count;
    return count;
  }

  std::vector<std::string> names() {
    auto entry = DecodeCacheEntry(*base::ReadWholeFile(file_.string()));
    std::vector<std::string> found;
    for (const Item& item : *entry->Items) found.push_back(item.Name);
    return found;
  }

  std::vector<std::string> folder() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      files.push_back(entry.path().filename().string());
    }
    return files;
  }

  // Whether the list is byte for byte, and by its time, the one written in SetUp.
  void expectUntouched() {
    EXPECT_EQ(base::ReadWholeFile(file_.string()), written_);
    EXPECT_LT(fs::last_write_time(file_), fs::file_time_type::clock::now() - 10min);
  }

  CacheType kind_;
  std::string dir_;
  fs::path file_, failed_, calls_;
  std::optional<std::string> written_;
};

TEST_F(BackgroundRefreshTest, StaleListsAreAnsweredOnlyInCompletionsWithinADay) {
  auto now = std::chrono::system_clock::now();
  CacheType zero = kind_;
  zero.Timeout = 0;
  EXPECT_TRUE(BackgroundRefresh->MayAnswerStale(kind_, now - 23h));
  EXPECT_FALSE(BackgroundRefresh->MayAnswerStale(kind_, now - 24h - 1s));
  EXPECT_FALSE(BackgroundRefresh->MayAnswerStale(zero, now - 1s));
  AnswerStaleLists(false);
  EXPECT_FALSE(BackgroundRefresh->MayAnswerStale(kind_, now - 1s));
}

TEST_F(BackgroundRefreshTest, ReplacesTheListOnceAndLeavesNothingBehind) {
  StaleList stale = read();
  BackgroundRefresh->Start(stale, refill(list({{"new", "g2", "u2"}}), 300ms));
  // Started while the first runs: no second refresh.
  BackgroundRefresh->Start(stale, refill(list({{"other", "g3", "u3"}})));
  EXPECT_EQ(finished(), 1);
  EXPECT_EQ(calls(), 1);
  EXPECT_THAT(names(), ElementsAre("new"));
  EXPECT_THAT(folder(), ElementsAre("apps"));
  // The list read is gone: a Tab that read it before the refresh starts none.
  BackgroundRefresh->Start(stale, refill(list({{"other", "g3", "u3"}})));
  EXPECT_EQ(finished(), 0);
  EXPECT_EQ(calls(), 1);
}

// A shell that closed standard input leaves descriptor 0 free: the lock must
// not be lost to the /dev/null the refresh puts there.
TEST_F(BackgroundRefreshTest, TheLockHoldsWithStandardInputClosed) {
  int savedInput = ::dup(STDIN_FILENO);
  ::close(STDIN_FILENO);
  StaleList stale = read();
  BackgroundRefresh->Start(stale, refill(list({{"new", "g2", "u2"}}), 500ms));
  std::this_thread::sleep_for(200ms);
  BackgroundRefresh->Start(stale, refill(list({{"other", "g3", "u3"}})));
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(finished(), 1);
  EXPECT_EQ(calls(), 1);
  EXPECT_THAT(names(), ElementsAre("new"));
}

// Whatever made the refresh fail, the stale list stays exactly as it was, its
// names still answered, and no refresh starts for a minute; then one does,
// and its success removes the record of the failure.
TEST_F(BackgroundRefreshTest, AFailureKeepsTheListAsItWasAndWaitsAMinute) {
  global::UserInfo elsewhere = TargetedUser();
  elsewhere.Name = "someone-else@example.com";
  struct Case {
    std::string name;
    std::function<Refilled()> fetch;
  } cases[] = {
      {"a call failed", [] { return Refilled(base::Error{"failed"}); }},
      {"the refill threw", []() -> Refilled { throw std::runtime_error("thrown"); }},
      {"a log-in elsewhere meanwhile",
       [&] {
         WriteCfConfig(elsewhere);
         return list({{"theirs", "g", "u"}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCfConfig(TargetedUser());
    fs::remove(failed_);
    fs::remove(calls_);
    std::string callsFile = calls_.string();
    BackgroundRefresh->Start(read(), {[&, callsFile] {
                               std::ofstream(callsFile, std::ios::app) << "call\n";
                               return c.fetch();
                             }});
    EXPECT_EQ(finished(), 1);
    expectUntouched();
    EXPECT_THAT(folder(), UnorderedElementsAre("apps", ".apps.failed"));

    WriteCfConfig(TargetedUser());
    BackgroundRefresh->Start(read(), refill(list({{"new", "g2", "u2"}})));
    EXPECT_EQ(finished(), 0);
    EXPECT_EQ(calls(), 1);
  }

  setModified(failed_, std::chrono::system_clock::now() - 61s);
  BackgroundRefresh->Start(read(), refill(list({{"new", "g2", "u2"}})));
  EXPECT_EQ(finished(), 1);
  EXPECT_THAT(names(), ElementsAre("new"));
  EXPECT_THAT(folder(), ElementsAre("apps"));
}

// A write that fails (here: files may grow no larger than a few bytes) is a
// failed refresh, with no new try for a minute.
TEST_F(BackgroundRefreshTest, AFailedWriteIsAFailedRefresh) {
  rlimit previous{};
  ::getrlimit(RLIMIT_FSIZE, &previous);
  rlimit small = previous;
  small.rlim_cur = 16;
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ::setrlimit(RLIMIT_FSIZE, &small);
  BackgroundRefresh->Start(read(), refill(list({{"new-and-long-enough", "g2", "u2"}})));
  ::setrlimit(RLIMIT_FSIZE, &previous);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(finished(), 1);
  EXPECT_EQ(calls(), 1);
  expectUntouched();
  EXPECT_THAT(folder(), UnorderedElementsAre("apps", ".apps.failed"));
  BackgroundRefresh->Start(read(), refill(list({{"new", "g2", "u2"}})));
  EXPECT_EQ(finished(), 0);
}

// Only the record of a failure holds a refresh back: a list copied, restored
// or touched after its expiry is refreshed as any other.
TEST_F(BackgroundRefreshTest, AListChangedAfterItsExpiryIsRefreshed) {
  setModified(file_, std::chrono::system_clock::now() - 1s);
  BackgroundRefresh->Start(read(), refill(list({{"new", "g2", "u2"}})));
  EXPECT_EQ(finished(), 1);
  EXPECT_THAT(names(), ElementsAre("new"));
}

TEST_F(BackgroundRefreshTest, NoListRemovesTheStaleOne) {
  BackgroundRefresh->Start(read(), refill(std::optional<ItemList>()));
  EXPECT_EQ(finished(), 1);
  EXPECT_THAT(folder(), ::testing::IsEmpty());
}

TEST_F(BackgroundRefreshTest, AListOrFolderRemovedMeanwhileStaysGone) {
  struct Case {
    std::string name;
    std::function<void()> remove;
    fs::path gone;
  } cases[] = {
      {"the list invalidated", [] { Cache->InvalidateApps(); }, file_},
      {"the cache cleared", [] { Cache->PurgeAll(); }, configDir() / "cf_lookup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Cache->Write(kind_, {{"old", "g", "u"}});
    setModified(file_, std::chrono::system_clock::now() - 11min);
    BackgroundRefresh->Start(read(), refill(list({{"new", "g2", "u2"}}), 300ms));
    c.remove();
    EXPECT_EQ(finished(), 1);
    EXPECT_FALSE(fs::exists(c.gone));
  }
}

// A SIGTERM (a shutdown, a user's kill) stops the chain at once, with the
// programs it runs, and counts as a failed refresh.
TEST_F(BackgroundRefreshTest, ASignalStopsTheChainAndCountsAsAFailure) {
  fs::path pids = root() / "pids";
  std::string path = pids.string();
  BackgroundRefresh->Start(read(), {[path]() -> Refilled {
                             // The chain runs in a child of the refresh.
                             std::ofstream(path) << ::getppid() << " " << ::getpid() << "\n";
                             std::this_thread::sleep_for(30s);
                             return list({{"late", "g", "u"}});
                           }});
  for (int i = 0; i < 500 && base::ReadWholeFile(path).value_or("").find('\n') == std::string::npos;
       ++i) {
    std::this_thread::sleep_for(10ms);
  }
  pid_t refresh = 0, chain = 0;
  std::ifstream(path) >> refresh >> chain;
  ASSERT_GT(refresh, 0);
  auto start = std::chrono::steady_clock::now();
  ::kill(refresh, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(refresh, &status, 0), refresh);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_TRUE(WIFEXITED(status));
  // The refresh waited for its chain's process, which is gone.
  EXPECT_NE(::kill(chain, 0), 0);
  expectUntouched();
  EXPECT_THAT(folder(), UnorderedElementsAre("apps", ".apps.failed"));
}

}  // namespace
}  // namespace zorvit::cf
