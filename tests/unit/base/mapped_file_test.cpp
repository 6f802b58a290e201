/*
 * Checks that MappedFile::Open succeeds for regular files, empty ones included, and fails for a
 * FIFO, a directory or a missing path.
 */
#include "base/mapped_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zorvit::base {
namespace {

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
  // The moved-from object is left reading as empty text, not as the old bytes.
  EXPECT_EQ(full->Text(), "");

  auto empty = MappedFile::Open((dir / "empty").string());
  ASSERT_TRUE(empty);
  // An empty file opens with empty text rather than failing.
  EXPECT_EQ(empty->Text(), "");

  // Neither blocks on a pipe nor reads a directory.
  EXPECT_FALSE(MappedFile::Open((dir / "fifo").string()));
  EXPECT_FALSE(MappedFile::Open(dir.string()));
  EXPECT_FALSE(MappedFile::Open((dir / "missing").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zorvit::base
