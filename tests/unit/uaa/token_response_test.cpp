/*
 * Tests decoding a token endpoint's JSON answer into type, access and refresh strings, and the
 * checks on the result. IsPresent needs a refresh token. IsValid also needs the access token's
 * claims to decode through the replaceable TokenClaimsFactory and to hold at the current time.
 */
#include "uaa/token_response.h"

#include <gtest/gtest.h>

#include <ctime>

#include "base/base64.h"
#include "base/format.h"
#include "uaa/token_claims.h"

namespace zorvit::uaa {
namespace {

// Builds an unsigned token issued ten seconds ago, so the issued-at check passes, that expires
// `seconds` from now; a negative value gives an expired token.
std::string TokenExpiringIn(std::int64_t seconds) {
  std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  return "h." +
         base::EncodeBase64URL(base::Sprintf(R"({"iat":%d,"exp":%d})", now - 10, now + seconds)) +
         ".s";
}

TEST(TokenResponseTest, Decoding) {
  struct Case {
    std::string body;
    std::optional<std::vector<std::string>> want;  // type, access, refresh
  } cases[] = {
      {R"({"access_token":"a","token_type":"bearer","refresh_token":"r","expires_in":43199,"scope":"x"})",
       std::vector<std::string>{"bearer", "a", "r"}},
      {R"({})", std::vector<std::string>{"", "", ""}},
      {R"({"Access_Token":"a","token_type":null})", std::vector<std::string>{"", "a", ""}},
      {R"({"access_token":5})", std::nullopt},
      {R"({"refresh_token":{}})", std::nullopt},
      {R"([])", std::nullopt},
      {R"(null)", std::nullopt},
      {R"({"access_token":"a"} more)", std::nullopt},
      {"", std::nullopt},
  };
  // Missing and null members decode to "", and names match without regard to case. A wrongly typed
  // member, a non-object, trailing text or an empty body gives no response at all.
  for (const auto& c : cases) {
    auto response = DecodeTokenResponse(c.body);
    auto got = response ? std::optional<std::vector<std::string>>(
                              {response->Type, response->Access, response->Refresh})
                        : std::nullopt;
    EXPECT_EQ(got, c.want) << c.body;
  }
}

TEST(TokenResponseTest, PresenceValidityAndHeader) {
  TokenResponse live{"bearer", TokenExpiringIn(3600), "refresh"};
  EXPECT_TRUE(live.IsPresent());
  EXPECT_TRUE(live.IsValid());
  EXPECT_EQ(live.GetAccessToken(), "bearer " + live.Access);

  // Without a refresh token, IsPresent and IsValid are both false even though the access token is
  // live.
  TokenResponse clientCredentials{"bearer", TokenExpiringIn(3600), ""};
  EXPECT_FALSE(clientCredentials.IsPresent());
  EXPECT_FALSE(clientCredentials.IsValid());

  EXPECT_FALSE((TokenResponse{"bearer", TokenExpiringIn(-1), "r"}.IsValid()));
  EXPECT_FALSE((TokenResponse{"bearer", "not-a-token", "r"}.IsValid()));
  // The header is the type, a space and the access token, so empty fields give a single space.
  EXPECT_EQ(TokenResponse{}.GetAccessToken(), " ");
}

// FixedClaims replaces TokenClaimsFactory here and accepts any string with the latest possible
// expiry. An opaque access token therefore passes, and `seen` shows that IsValid decoded it
// exactly once.
TEST(TokenResponseTest, ValidityUsesTheClaimsFactory) {
  struct FixedClaims : TokenClaimsFactoryInterface {
    std::vector<std::string>* seen;
    explicit FixedClaims(std::vector<std::string>* s) : seen(s) {}
    base::Result<TokenClaims> New(const std::string& token) override {
      seen->push_back(token);
      TokenClaims claims;
      claims.ExpiresAt = INT64_MAX;
      return claims;
    }
  };
  std::vector<std::string> seen;
  base::ScopedReplace<TokenClaimsFactoryInterface> replace(TokenClaimsFactory,
                                                           std::make_unique<FixedClaims>(&seen));
  EXPECT_TRUE((TokenResponse{"bearer", "opaque", "r"}.IsValid()));
  EXPECT_EQ(seen, std::vector<std::string>{"opaque"});
}

}  // namespace
}  // namespace zorvit::uaa
