#include "uaa/curl_library.h"

#include <gtest/gtest.h>

namespace zorvit::uaa {
namespace {

TEST(CurlLibraryTest, MissingLibraryIsNamedInTheError) {
  auto missing = OpenCurl("libzorvit-no-such-curl.so.4");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().rfind("Cannot load the HTTPS library libzorvit-no-such-curl.so.4: ", 0),
            0u)
      << missing.error();
}

TEST(CurlLibraryTest, LoadsTheSystemLibrary) {
  auto library = LoadCurl();
  ASSERT_TRUE(library.ok()) << library.error();
  EXPECT_NE((*library)->easyInit, nullptr);
}

}  // namespace
}  // namespace zorvit::uaa
