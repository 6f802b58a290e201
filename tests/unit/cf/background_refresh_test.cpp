#include "cf/background_refresh.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "base/files.h"
#include "cf/cache_entry.h"
#include "cf/lookup_cache.h"
#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The real refresher, with real detached processes, on an apps list that went
// stale ten minutes ago. Each refill appends a line to `calls_`, so that the
// test sees how many ran in any process.
class BackgroundRefreshTest : public testing::CfEnvironment {
 protected:
  void SetUp() override {
    CfEnvironment::SetUp();
    SetCurrentUser(TargetedUser());
    kind_ = Caches()[kAppsCache];
    dir_ = Cache->Init(kind_);
    file_ = fs::path(dir_) / kind_.Name;
    calls_ = root() / "calls";
    expires_ = std::chrono::system_clock::now() - 10min;
    Cache->Write(kind_, {{"old", "g", "u"}});
    // Written when it was fresh, as a lookup leaves it.
    setModified(expires_ - 1min);
    AnswerStaleLists(true);
  }
  void TearDown() override {
    AnswerStaleLists(false);
    // The detached processes are this one's children until it ends: reap them.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    CfEnvironment::TearDown();
  }

  void setModified(TimePoint when) {
    fs::last_write_time(
        file_, fs::file_time_type::clock::now() + (when - std::chrono::system_clock::now()));
  }

  StaleList read() {
    auto file = base::MappedFile::Open(file_.string());
    return {kind_, "", dir_, file->Stamp(), expires_};
  }

  // A refill that records its run, takes `pause`, then answers `items`.
  Refill refill(std::optional<ItemList> items, std::chrono::milliseconds pause = 0ms) {
    std::string calls = calls_.string();
    return {[=] {
      std::ofstream(calls, std::ios::app) << "call\n";
      std::this_thread::sleep_for(pause);
      return items;
    }};
  }

  int calls() {
    auto text = base::ReadWholeFile(calls_.string());
    return text ? static_cast<int>(std::count(text->begin(), text->end(), '\n')) : 0;
  }

  // Waits until no refresh holds the mark, which the refresh removes last.
  void waitForRefresh() {
    fs::path mark = fs::path(dir_) / ".apps.refresh";
    for (int i = 0; i < 500 && (fs::exists(mark) || calls() == 0); ++i) {
      std::this_thread::sleep_for(10ms);
    }
    // The mark goes just before the process ends.
    std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(fs::exists(mark));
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

  CacheType kind_;
  std::string dir_;
  fs::path file_, calls_;
  TimePoint expires_;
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
  StaleList list = read();
  BackgroundRefresh->Start(list, refill(ItemList{{"new", "g2", "u2"}}, 300ms));
  // Started while the first runs: no second refresh.
  BackgroundRefresh->Start(list, refill(ItemList{{"other", "g3", "u3"}}));
  waitForRefresh();
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(names(), std::vector<std::string>{"new"});
  EXPECT_EQ(folder(), std::vector<std::string>{"apps"});
  // The list read is gone: a Tab that read it before the refresh starts none.
  BackgroundRefresh->Start(list, refill(ItemList{{"other", "g3", "u3"}}));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls(), 1);
  EXPECT_EQ(folder(), std::vector<std::string>{"apps"});
}

TEST_F(BackgroundRefreshTest, AFailureKeepsTheListAndWaitsAMinute) {
  BackgroundRefresh->Start(read(), refill(std::nullopt));
  waitForRefresh();
  EXPECT_EQ(names(), std::vector<std::string>{"old"});
  EXPECT_EQ(folder(), std::vector<std::string>{"apps"});

  BackgroundRefresh->Start(read(), refill(ItemList{}));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls(), 1);

  setModified(std::chrono::system_clock::now() - 61s);
  BackgroundRefresh->Start(read(), refill(ItemList{}));
  for (int i = 0; i < 500 && calls() < 2; ++i) std::this_thread::sleep_for(10ms);
  waitForRefresh();
  EXPECT_EQ(calls(), 2);
  EXPECT_EQ(names(), std::vector<std::string>{});
}

TEST_F(BackgroundRefreshTest, AListInvalidatedMeanwhileStaysGone) {
  StaleList list = read();
  BackgroundRefresh->Start(list, refill(ItemList{{"new", "g2", "u2"}}, 300ms));
  Cache->InvalidateApps();
  waitForRefresh();
  EXPECT_FALSE(fs::exists(file_));
  EXPECT_TRUE(folder().empty());
}

}  // namespace
}  // namespace zorvit::cf
