#include "uaa/crypto_library.h"

#include <gtest/gtest.h>

namespace zorvit::uaa {
namespace {

TEST(CryptoLibraryTest, MissingLibraryIsNamedInTheError) {
  auto missing = OpenCrypto("libzorvit-no-such-crypto.so.3");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(
      missing.error().rfind("Cannot load the crypto library libzorvit-no-such-crypto.so.3: ", 0),
      0u)
      << missing.error();
}

TEST(CryptoLibraryTest, LoadsTheSystemLibrary) {
  auto library = LoadCrypto();
  ASSERT_TRUE(library.ok()) << library.error();
  EXPECT_NE((*library)->verify, nullptr);
}

}  // namespace
}  // namespace zorvit::uaa
