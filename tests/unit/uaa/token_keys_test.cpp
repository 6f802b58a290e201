/*
 * Tests DecodeTokenKeys: a key set is read with member names matched without regard to case and
 * with unknown members such as "use" and "x5t#S256" skipped. Anything other than an object with a
 * "keys" array of objects is refused with one fixed message.
 */
#include "uaa/token_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvit::uaa {
namespace {

TEST(TokenKeysTest, AKeySetIsReadAsTheServerWritesIt) {
  auto keys = DecodeTokenKeys(
      R"({"keys":[{"kty":"RSA","e":"AQAB","use":"sig","kid":"key-1","alg":"RS256",)"
      R"("value":"-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----","n":"uOyT"},)"
      R"({"KTY":"EC","Kid":"ec-1","crv":"P-256","x":"KaXJ","y":"YVxG","x5t#S256":"t"}]})");
  ASSERT_TRUE(keys.ok()) << keys.error();
  ASSERT_EQ(keys->size(), 2u);
  const TokenKey& rsa = (*keys)[0];
  EXPECT_EQ(
      std::vector<std::string>(
          {rsa.ID, rsa.Type, rsa.Algorithm, rsa.Modulus, rsa.Exponent, rsa.Value}),
      std::vector<std::string>({"key-1", "RSA", "RS256", "uOyT", "AQAB",
                                "-----BEGIN PUBLIC KEY-----\nMIIB\n-----END PUBLIC KEY-----"}));
  const TokenKey& ec = (*keys)[1];
  EXPECT_EQ(std::vector<std::string>({ec.ID, ec.Type, ec.Curve, ec.X, ec.Y}),
            std::vector<std::string>({"ec-1", "EC", "P-256", "KaXJ", "YVxG"}));

  // A "keys" value that is an object, a bare array, a number in the array, non-JSON text, and a
  // lone key outside a set all give the same error.
  for (const char* body : {R"({"keys":{}})", "[]", R"({"keys":[1]})", "<html>", R"({"kid":"k"})"}) {
    auto refused = DecodeTokenKeys(body);
    ASSERT_FALSE(refused.ok()) << body;
    EXPECT_EQ(refused.error(), "the answer is not a key set") << body;
  }
}

}  // namespace
}  // namespace zorvit::uaa
