/*
 * Checks that FakeTokenIssuerFactory logs each New and each grant in order, both in its own
 * vectors and through onEvent. Every grant is answered with whatever `answer` holds at that
 * moment. A raw RequestToken fails the test, and New makes no issuer when newError is set.
 */
#include "fakes/fake_token_issuer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorvit::fakes {
namespace {

using List = std::vector<std::string>;

TEST(FakeTokenIssuerTest, RecordsIssuersAndGrantsInOrderAndAnswersEachGrant) {
  FakeTokenIssuerFactory issuers;
  List events;
  issuers.onEvent = [&events](const std::string& event) { events.push_back(event); };
  issuers.answer = uaa::TokenResponse{"bearer", "fresh", "refresh-2"};

  auto issuer = issuers.New("https://uaa.example.com", "cf", "", true, "/ca.pem");
  ASSERT_TRUE(issuer.ok());
  // The returned refresh token comes from `answer`, not from the token passed in.
  EXPECT_EQ((*issuer)->RefreshTokenGrant("refresh-1")->Refresh, "refresh-2");
  EXPECT_EQ((*issuer)->PasswordGrant("bob", "pw", {"openid", "uaa.user"})->Access, "fresh");
  // An empty scope list is logged as "[]".
  EXPECT_TRUE((*issuer)->PasscodeGrant("code", {}).ok());
  // Each grant returns `answer` as it stands then, so this change affects only the later grant.
  issuers.answer = base::Error{"Invalid status response: 401"};
  EXPECT_EQ((*issuer)->ClientCredentialsGrant({}).error(), "Invalid status response: 401");

  EXPECT_EQ(issuers.grants,
            (List{"refresh token grant refresh-1", "password grant bob pw [openid|uaa.user]",
                  "passcode grant code []", "client credentials grant []"}));
  // An empty secret shows as "secret=" and the true flag as "skip=true".
  EXPECT_EQ(events.front(), "issuer https://uaa.example.com cf secret= skip=true ca=/ca.pem");
  // The first event is the issuer; the rest match grants one for one.
  EXPECT_EQ(List(events.begin() + 1, events.end()), issuers.grants);
  ASSERT_EQ(issuers.made.size(), 1u);
  EXPECT_EQ(issuers.made[0].caCertFile, "/ca.pem");
}

TEST(FakeTokenIssuerTest, ARawTokenRequestFailsTheTestAndAFailingNewMakesNoIssuer) {
  FakeTokenIssuerFactory issuers;
  auto issuer = issuers.New("https://uaa.example.com", "admin", "s", false, "");
  ASSERT_TRUE(issuer.ok());
  EXPECT_NONFATAL_FAILURE(EXPECT_FALSE((*issuer)->RequestToken({}, {}).ok()),
                          "unexpected token request");

  issuers.newError = "open /ca.pem: no such file or directory";
  EXPECT_EQ(issuers.New("https://uaa.example.com", "admin", "s", false, "/ca.pem").error(),
            "open /ca.pem: no such file or directory");
  // The failing New is still recorded in made, because it is logged before newError is checked.
  EXPECT_EQ(issuers.made.size(), 2u);
  EXPECT_TRUE(issuers.grants.empty());
}

}  // namespace
}  // namespace zorvit::fakes
