/*
 * Tests the saved cache time-outs. SaveTimeouts merges kinds and seconds into a JSON file in the
 * configuration directory, ReadConfigFile decodes that file, and ApplySavedTimeouts copies the
 * saved values into the Caches() table. Each fixture test runs in a CfEnvironment, which gives a
 * fresh ConfigDir and restores the environment and the cache table afterwards, so a test may
 * change both freely.
 */
#include "cf/cache_config.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "cf/caches.h"
#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

class CacheConfigTest : public testing::CfEnvironment {
 protected:
  // The file lies directly in ConfigDir; write and read touch its raw text without going through
  // the code under test, to set up or inspect what is on disk.
  fs::path file() const { return configDir() / "cache_config"; }
  void write(const std::string& content) { std::ofstream(file()) << content; }
  std::string read() const {
    std::ifstream in(file());
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
};

TEST_F(CacheConfigTest, SaveMergesIntoTheFile) {
  SaveTimeouts({{"apps", 300}});
  EXPECT_EQ(read(), R"({"timeouts":{"apps":300}})");
  struct stat info;
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  // Only the owner may read and write the file: 0600.
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  // The second save merges into the first: apps 300 becomes 5, new kinds are added, and -1 is kept
  // as given. The file lists the kinds in byte order ("apps", "orgs", "service-instances").
  SaveTimeouts({{"orgs", 10}, {"apps", 5}, {"service-instances", -1}});
  EXPECT_EQ(read(), R"({"timeouts":{"apps":5,"orgs":10,"service-instances":-1}})");
  EXPECT_EQ(ReadConfigFile(), (Timeouts{{"apps", 5}, {"orgs", 10}, {"service-instances", -1}}));
}

TEST_F(CacheConfigTest, ReadingWhatIsThere) {
  // content is written as the whole file, want is what ReadConfigFile should give, and kept says
  // whether the file may still exist after that read. The top-level member is matched without
  // regard to case ("TIMEOUTS") and unknown members are ignored. A null or absent "timeouts" reads
  // as nothing but leaves the file. Text that is no JSON, a time-out that is a string or a
  // fraction, or an array in place of the object makes the read delete the file.
  struct Case {
    const char* content;
    std::optional<Timeouts> want;
    bool kept;
  } cases[] = {
      {R"({"TIMEOUTS":{"stacks":60},"other":[1]})", Timeouts{{"stacks", 60}}, true},
      {R"({"timeouts":null})", std::nullopt, true},
      {R"({})", std::nullopt, true},
      {"not json", std::nullopt, false},
      {R"({"timeouts":{"apps":"soon"}})", std::nullopt, false},
      {R"({"timeouts":{"apps":1.5}})", std::nullopt, false},
      {R"({"timeouts":[]})", std::nullopt, false},
  };
  for (const auto& c : cases) {
    write(c.content);
    EXPECT_EQ(ReadConfigFile(), c.want) << c.content;
    // A file that does not decode is deleted by the read.
    EXPECT_EQ(fs::exists(file()), c.kept) << c.content;
  }
  // With no file at all the read gives nothing, the same as an empty or null "timeouts".
  fs::remove(file());
  EXPECT_EQ(ReadConfigFile(), std::nullopt);
}

TEST_F(CacheConfigTest, SaveReplacesAFileThatDoesNotDecode) {
  write("{broken");
  // A file that does not decode is overwritten whole, not merged into.
  SaveTimeouts({{"plans", 7}});
  EXPECT_EQ(read(), R"({"timeouts":{"plans":7}})");
}

TEST_F(CacheConfigTest, NothingWithoutAConfigurationDirectory) {
  // An empty ConfigDir turns off both saving and reading, so apps keeps its default of 60.
  global::Env().ConfigDir = "";
  SaveTimeouts({{"apps", 1}});
  EXPECT_EQ(ReadConfigFile(), std::nullopt);
  ApplySavedTimeouts();
  EXPECT_EQ(Caches()[kAppsCache].Timeout, 60);
}

TEST_F(CacheConfigTest, SavedTimeoutsApplyAtStartUp) {
  // "no-such-kind" is ignored rather than added as a row. A time-out of 0 is applied as a value,
  // not taken as unset.
  SaveTimeouts({{"apps", 300}, {"orgs", 0}, {"no-such-kind", 5}});
  ApplySavedTimeouts();
  EXPECT_EQ(Caches()[kAppsCache].Timeout, 300);
  EXPECT_EQ(Caches()[kOrgsCache].Timeout, 0);
  // A kind the file does not name keeps its default of 2592000.
  EXPECT_EQ(Caches()[kSpacesCache].Timeout, 2592000);
  EXPECT_EQ(Caches().size(), 7u);
  // Derived kinds take the row's time-out as it now stands.
  EXPECT_EQ(CacheTypeForService(kServiceInstancesCache, "zorvit-uaa").Timeout, 60);
}

TEST_F(CacheConfigTest, MalformedFileIsIgnoredAtStartUpAndLeftForTheNextSave) {
  write(R"({"timeouts":{"apps":"x"}})");
  // Start-up ignores the bad value, but unlike ReadingWhatIsThere it does not delete the file; the
  // next SaveTimeouts replaces it.
  ApplySavedTimeouts();
  EXPECT_EQ(Caches()[kAppsCache].Timeout, 60);
  EXPECT_TRUE(fs::exists(file()));
}

// A plain TEST outside CfEnvironment, so it saves and restores Caches() itself.
TEST(CachesTest, TableAndUpdates) {
  std::vector<CacheType> saved = Caches();
  std::vector<std::tuple<std::string, std::int64_t, int>> rows;
  // Each row is reduced to name, time-out and type so the whole table can be compared in order.
  for (const CacheType& row : Caches()) rows.emplace_back(row.Name, row.Timeout, row.Type);
  EXPECT_EQ(rows, (std::vector<std::tuple<std::string, std::int64_t, int>>{
                      {"orgs", 2592000, 0},
                      {"spaces", 2592000, 1},
                      {"stacks", 2592000, 0},
                      {"services", 2592000, 1},
                      {"plans", 2592000, 1},
                      {"service-instances", 60, 3},
                      {"apps", 60, 2},
                  }));
  UpdateCacheTimeout("plans", 9);
  // "plans-zorvit-uaa" is not a row of the table. The derived kind below still shows 9, so
  // updating that name leaves the derived time-out alone.
  UpdateCacheTimeout("plans-zorvit-uaa", 1);
  // The derived kind is named "<row>-<service>" and takes the row's time-out and type.
  CacheType derived = CacheTypeForService(kPlansCache, "zorvit-uaa");
  EXPECT_EQ(derived.Name, "plans-zorvit-uaa");
  EXPECT_EQ(derived.Timeout, 9);
  EXPECT_EQ(derived.Type, 1);
  // Puts the table back, since no fixture does it for this test.
  Caches() = saved;
}

}  // namespace
}  // namespace zorvit::cf
