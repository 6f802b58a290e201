/*
 * Tests TokenClaimsFactory's decoding of a token's claims and TokenClaims' time checks. The token
 * must have exactly three dot-separated segments, and its middle segment is base64url-decoded as a
 * JSON object. Members are matched by name without regard to case, and null members count as
 * absent. The signature segment is never checked here, and IsValidAt checks expiry, then
 * issued-at, then not-before.
 */
#include "uaa/token_claims.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <utility>

#include "base/base64.h"

namespace zorvit::uaa {
namespace {

// The header and signature segments are fixed; only the claims segment varies.
std::string Token(const std::string& claims) {
  return "eyJhbGciOiJIUzI1NiJ9." + base::EncodeBase64URL(claims) + ".signature";
}

TEST(TokenClaimsTest, DecodesEveryClaim) {
  // aud and scope are arrays, and an unknown member of any type is skipped.
  auto claims = TokenClaimsFactory->New(Token(
      R"({"jti":"j1","sub":"s1","scope":["openid","scim.read"],"client_id":"cf",)"
      R"("grant_type":"password","user_id":"u1","origin":"uaa","user_name":"bob",)"
      R"("email":"bob@example.com","auth_time":10,"iat":11,"exp":12,"iss":"https://uaa/oauth/token",)"
      R"("zid":"uaa","aud":["cf","openid"],"nbf":9,"unknown":{"any":[1,true]}})"));
  ASSERT_TRUE(claims.ok()) << claims.error();
  EXPECT_EQ(claims->ID, "j1");
  EXPECT_EQ(claims->Subject, "s1");
  EXPECT_EQ(claims->Scopes, (std::vector<std::string>{"openid", "scim.read"}));
  EXPECT_EQ(claims->ClientID, "cf");
  EXPECT_EQ(claims->GrantType, "password");
  EXPECT_EQ(claims->UserID, "u1");
  EXPECT_EQ(claims->Origin, "uaa");
  EXPECT_EQ(claims->UserName, "bob");
  EXPECT_EQ(claims->Email, "bob@example.com");
  EXPECT_EQ(claims->AuthTime, 10);
  EXPECT_EQ(claims->IssuedAt, 11);
  EXPECT_EQ(claims->ExpiresAt, 12);
  EXPECT_TRUE(claims->HasExpiry);
  EXPECT_EQ(claims->Issuer, "https://uaa/oauth/token");
  EXPECT_EQ(claims->ZoneID, "uaa");
  EXPECT_EQ(claims->Audience, (std::vector<std::string>{"cf", "openid"}));
  EXPECT_EQ(claims->NotBefore, 9);
}

TEST(TokenClaimsTest, NamesMatchWithoutRegardToCaseAndNullsAreAbsent) {
  // A null scope gives an empty list, and a null exp leaves ExpiresAt at 0 with HasExpiry false. A
  // null inside aud becomes "" but keeps its place.
  auto claims = TokenClaimsFactory->New(
      Token(R"({"USER_NAME":"bob","Client_Id":"cf","exp":null,"scope":null,"aud":["a",null]})"));
  ASSERT_TRUE(claims.ok()) << claims.error();
  EXPECT_EQ(claims->UserName, "bob");
  EXPECT_EQ(claims->ClientID, "cf");
  EXPECT_EQ(claims->ExpiresAt, 0);
  EXPECT_FALSE(claims->HasExpiry);
  EXPECT_TRUE(claims->Scopes.empty());
  EXPECT_EQ(claims->Audience, (std::vector<std::string>{"a", ""}));
}

// HasExpiry, not a nonzero ExpiresAt, tells whether exp was present. That way 0, negative values
// and INT64_MIN are kept as real expiries.
TEST(TokenClaimsTest, AnExpOfZeroOrBelowIsAnExpiryLikeAnyOther) {
  struct Case {
    std::string body;
    bool hasExpiry;
    std::int64_t exp;
  } cases[] = {
      {R"({"exp":0})", true, 0},
      {R"({"exp":-5})", true, -5},
      {R"({"exp":-9223372036854775808})", true, INT64_MIN},
      {R"({"exp":1797429791})", true, 1797429791},
      {R"({"jti":"j"})", false, 0},
      {R"({"exp":null})", false, 0},
      // The member a look-up by name picks decides.
      {R"({"exp":null,"EXP":7})", false, 0},
  };
  for (const Case& c : cases) {
    auto claims = TokenClaimsFactory->New(Token(c.body));
    ASSERT_TRUE(claims.ok()) << c.body << ": " << claims.error();
    EXPECT_EQ(std::make_pair(claims->HasExpiry, claims->ExpiresAt),
              std::make_pair(c.hasExpiry, c.exp))
        << c.body;
  }
}

// Base64url without padding is accepted when its length modulo 4 is 2, and so is correct '='
// padding. A length of 1 modulo 4, the '+' of the standard alphabet, or '=' before the end fails
// decoding. Exactly three segments are required, an empty signature still counts as one, and a
// middle segment with no bytes is malformed.
TEST(TokenClaimsTest, SegmentPadding) {
  std::string twoShort = base::EncodeBase64URL(R"({"jti":""})");  // 10 bytes: 14 characters
  ASSERT_EQ(twoShort.size() % 4, 2u);
  std::string padded = base::EncodeBase64URL(R"({"jti":"a"})") + "=";  // 11 bytes, its own "="
  ASSERT_EQ(padded.size() % 4, 0u);
  struct Case {
    std::string token, want;  // want: the jti, or the error
  } cases[] = {
      {"h." + twoShort + ".s", ""},
      {"h." + padded + ".s", "a"},
      {"h." + padded.substr(0, padded.size() - 1) + ".", "a"},  // empty signature is still three
      {"", "Token contains invalid number of segments"},
      {"h.e30", "Token contains invalid number of segments"},
      {"h.e30.s.", "Token contains invalid number of segments"},
      {"h.e30.s.x", "Token contains invalid number of segments"},
      {"h.abcde.s", "Failed to decode token claims"},  // length 1 modulo 4
      {"h.e3+=.s", "Failed to decode token claims"},   // standard alphabet
      {"h.e3=0.s", "Failed to decode token claims"},   // padding inside
      {"h..s", "Malformed token"},                     // no bytes at all
  };
  for (const auto& c : cases) {
    auto claims = TokenClaimsFactory->New(c.token);
    EXPECT_EQ(claims.ok() ? claims->ID : claims.error(), c.want) << c.token;
  }
}

// Anything but a JSON object, an aud given as a string, a scope that is not an array of strings,
// an exp that is fractional, in exponent form, quoted or beyond int64, a non-string user_name, and
// trailing text all give "Malformed token". The two user_name spellings also fail here, though one
// of them is a string.
TEST(TokenClaimsTest, WrongTypesAreMalformed) {
  const char* bodies[] = {
      R"(not json)",
      R"([1])",
      R"("text")",
      R"(null)",
      R"({"aud":"single"})",
      R"({"scope":"openid"})",
      R"({"scope":["a",1]})",
      R"({"exp":1.5})",
      R"({"exp":1e9})",
      R"({"exp":"12"})",
      R"({"exp":18446744073709551615})",
      R"({"user_name":5})",
      R"({"User_Name":5,"user_name":"bob"})",
      R"({"jti":"a"} trailing)",
  };
  for (const char* body : bodies) {
    auto claims = TokenClaimsFactory->New(Token(body));
    EXPECT_EQ(claims.ok() ? "decoded" : claims.error(), "Malformed token") << body;
  }
}

// Expiry is checked first, and an exp equal to now is already expired. Next an iat after now gives
// "used before issued", then an nbf after now gives "not valid yet". An iat or nbf of zero passes,
// while a negative one is refused the same way as a future one.
TEST(TokenClaimsTest, Validity) {
  const std::int64_t now = 1700000000;
  struct Case {
    std::int64_t exp, iat, nbf;
    std::string want;
  } cases[] = {
      {now + 1, now, now, ""},
      {now + 1, 0, 0, ""},  // missing iat and nbf pass
      {now, 0, 0, "Token is expired"},
      {0, 0, 0, "Token is expired"},
      {-1, 0, 0, "Token is expired"},
      {now, now + 1, now + 1, "Token is expired"},  // checked first
      {now + 1, now + 1, 0, "Token used before issued"},
      {now + 1, -5, 0, "Token used before issued"},
      {now + 1, now, now + 1, "Token is not valid yet"},
      {now + 1, now, -1, "Token is not valid yet"},
  };
  for (const auto& c : cases) {
    TokenClaims claims;
    claims.ExpiresAt = c.exp;
    claims.IssuedAt = c.iat;
    claims.NotBefore = c.nbf;
    auto error = claims.IsValidAt(now);
    EXPECT_EQ(error.ok() ? "" : error.error(), c.want) << c.exp << " " << c.iat << " " << c.nbf;
  }
  TokenClaims current;
  // IsValid uses the current clock, so an exp 60 seconds ahead passes. Setting iat equal to exp
  // puts issuance in the future, which fails the second check.
  current.ExpiresAt = static_cast<std::int64_t>(std::time(nullptr)) + 60;
  EXPECT_TRUE(current.IsValid().ok());
  current.IssuedAt = current.ExpiresAt;
  ASSERT_FALSE(current.IsValid().ok());
  EXPECT_EQ(current.IsValid().error(), "Token used before issued");
}

}  // namespace
}  // namespace zorvit::uaa
