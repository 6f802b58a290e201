#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace zorvit::base {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    dir_ = fs::temp_directory_path() / ("zorvit-files-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~FilesTest() override { fs::remove_all(dir_); }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

// The file is replaced whole, owner-only, and nothing else is left beside it.
TEST_F(FilesTest, WriteReplacesTheFileWholeAndLeavesNothingBeside) {
  std::string path = (dir_ / "uaac.json").string();
  for (const std::string& content : {std::string("[]"), std::string(3 << 20, 'x'), std::string()}) {
    ASSERT_TRUE(WriteWholeFile(path, content).ok());
    EXPECT_EQ(ReadWholeFile(path), content);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Names(), std::vector<std::string>{"uaac.json"});
  }
}

TEST_F(FilesTest, AFailedWriteLeavesWhatWasThere) {
  fs::create_directories(dir_ / "taken" / "inside");
  auto error = WriteWholeFile((dir_ / "taken").string(), "new");
  ASSERT_FALSE(error.ok());
  EXPECT_NE(error.error().find("cannot write"), std::string::npos) << error.error();
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});

  EXPECT_FALSE(WriteWholeFile((dir_ / "missing" / "file").string(), "x").ok());
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

}  // namespace
}  // namespace zorvit::base
