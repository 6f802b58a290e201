/*
 * Checks that WriteWholeFile replaces a file whole, with owner-only mode and no other entry left
 * beside it, and that a failed write keeps what was there; MappedFile::Open is checked to map only
 * regular files. Each fixture works in a directory named by the process id under the temporary
 * directory.
 */
#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace zorvit::base {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    // The process id in the name keeps test processes that run at the same time apart; the
    // destructor removes the whole tree.
    dir_ = fs::temp_directory_path() / ("zorvit-files-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~FilesTest() override { fs::remove_all(dir_); }

  // Sorted so that comparisons do not depend on directory order; a leftover temporary file would
  // show up here.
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
  // Small, 3 << 20 = 3145728 bytes, and empty: each write replaces the one before, and empty
  // content still leaves the file in place.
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
  // A directory stands at the target path, so the write must fail and leave that directory and its
  // contents as they were.
  auto error = WriteWholeFile((dir_ / "taken").string(), "new");
  ASSERT_FALSE(error.ok());
  EXPECT_NE(error.error().find("cannot write"), std::string::npos) << error.error();
  EXPECT_TRUE(fs::is_directory(dir_ / "taken" / "inside"));
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});

  // A missing parent is not created: the write fails and no new directory appears.
  EXPECT_FALSE(WriteWholeFile((dir_ / "missing" / "file").string(), "x").ok());
  EXPECT_EQ(Names(), std::vector<std::string>{"taken"});
}

TEST(MappedFileTest, MapsRegularFilesOnly) {
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zorvit-mapped-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "full") << "{\"Items\":[]}";
  std::ofstream(dir / "empty");
  ::mkfifo((dir / "fifo").c_str(), 0600);

  auto full = MappedFile::Open((dir / "full").string());
  ASSERT_TRUE(full);
  EXPECT_EQ(full->Text(), "{\"Items\":[]}");
  MappedFile moved = std::move(*full);
  EXPECT_EQ(moved.Text(), "{\"Items\":[]}");
  // A moved-from MappedFile reads as empty text.
  EXPECT_EQ(full->Text(), "");

  auto empty = MappedFile::Open((dir / "empty").string());
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Text(), "");

  // Neither blocks on a pipe nor reads a directory.
  EXPECT_FALSE(MappedFile::Open((dir / "fifo").string()));
  EXPECT_FALSE(MappedFile::Open(dir.string()));
  EXPECT_FALSE(MappedFile::Open((dir / "missing").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorvit::base
