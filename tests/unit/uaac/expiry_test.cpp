/*
 * Checks how a token's expiry is read, judged and reported, and how the targets store renews an
 * expired log-in when its current context is asked for. FormatUTC, FromNow and HasExpired work on
 * plain Unix seconds against a given now. ExpiresAt takes the exp claim from an access token, and
 * ExpiredLogInText builds the failure line that ends in a login command ready to paste.
 * RenewalTest drives the store end to end: a fake issuer factory records each issuer made and each
 * grant asked, and the tests compare the file text before and after to show when a renewal is
 * written and when nothing is.
 */
#include "uaac/expiry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "fakes/fake_token_issuer.h"
#include "targets_test_env.h"
#include "uaa/token_issuer.h"
#include "uaac/targets_file.h"

namespace zorvit::uaac {
namespace {

using ::testing::ElementsAre;
using testing::Token;

// Below a minute only seconds are shown and below an hour only minutes; past that the two largest
// units are shown, each truncated. So 11*3600+58*60+59 loses its 59 seconds to give 11h 58m, -330
// gives 5m rather than 5m 30s, and a whole day still shows its 0h.
TEST(ExpiryTest, TimesAreShownInUTCAndRelativeToNow) {
  EXPECT_EQ(FormatUTC(1797429791), "2026-12-16 14:03:11 UTC");
  struct Case {
    std::int64_t offset;
    std::string shown;
  } cases[] = {
      {40, "in 40s"},
      {-1, "expired 1s ago"},
      {60, "in 1m"},
      {-330, "expired 5m ago"},
      {11 * 3600 + 58 * 60 + 59, "in 11h 58m"},
      {86400 * 2 + 3 * 3600 + 59, "in 2d 3h"},
      {-86400, "expired 1d 0h ago"},
  };
  const std::int64_t now = 1797429791;
  // The offset is streamed into each failure so a failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(FromNow(now + c.offset, now), c.shown) << c.offset;
  // Times a token may claim however far they lie.
  EXPECT_EQ(FromNow(0, now), "expired 20803d 14h ago");
  // Even the most negative exp gives a day-and-hour count rather than a wrapped value.
  EXPECT_EQ(FromNow(INT64_MIN, now), "expired 106751991188104d 5h ago");
  EXPECT_EQ(FormatUTC(0), "1970-01-01 00:00:00 UTC");
}

// A token counts as expired when its exp is at or before now plus kExpiryMargin. The boundary
// itself counts as expired and one second beyond it does not, while a token with no exp never
// expires.
TEST(ExpiryTest, ATokenCountsAsExpiredFromHalfAMinuteBeforeItsExp) {
  const std::int64_t now = 1797429791;
  EXPECT_TRUE(HasExpired(now - 1, now));
  EXPECT_TRUE(HasExpired(now + kExpiryMargin, now));
  EXPECT_FALSE(HasExpired(now + kExpiryMargin + 1, now));
  EXPECT_FALSE(HasExpired(std::nullopt, now));
  // An exp of 0 or below is long past, not "no expiry".
  EXPECT_TRUE(HasExpired(0, now));
  EXPECT_TRUE(HasExpired(INT64_MIN, now));
  // The largest exp lies beyond any margin, so adding the margin must not make it look expired.
  EXPECT_FALSE(HasExpired(INT64_MAX, now));
}

// Only an integer exp is taken, including zero and negative values. An exp that is missing, null
// or a string gives no expiry, and so does a token whose claims cannot be read.
TEST(ExpiryTest, TheExpiryIsKnownFromReadableClaimsWithAnExpOfAnyValue) {
  struct Case {
    std::string access;
    std::optional<std::int64_t> exp;
  } cases[] = {
      {Token(R"({"client_id":"admin","exp":1797429791})"), 1797429791},
      {Token(R"({"exp":0})"), 0},
      {Token(R"({"exp":-1})"), -1},
      {Token(R"({"client_id":"admin"})"), std::nullopt},
      {Token(R"({"exp":null})"), std::nullopt},
      {Token(R"({"exp":"soon"})"), std::nullopt},
      {"opaque", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpiresAt(c.access), c.exp) << c.access;
}

// The fourth argument is the time compared with exp. The message says expired when exp is at or
// before it and expires when exp is still ahead. It names a user by user name and a client by
// client ID, and appends the renewal failure reason when one is given.
TEST(ExpiryTest, TheMessageNamesTheLogInAndTheCommandThatRenewsIt) {
  Context client;
  client.ClientID = "admin";
  Context user;
  user.ClientID = "cf";
  user.UserName = "o'neil@example.com";
  const std::int64_t exp = 1797429791;
  EXPECT_EQ(ExpiredLogInText("my-uaa", client, exp, exp, ""),
            "The log-in of client admin to my-uaa expired at 2026-12-16 14:03:11 UTC. "
            "Log in again: zorvit uaa login my-uaa admin");
  // Words a shell would split or interpret are quoted, so the command pastes as it is.
  EXPECT_EQ(ExpiredLogInText("my uaa", user, exp, exp + 600, "Invalid status response: 401"),
            "The log-in of user o'neil@example.com to my uaa expired at 2026-12-16 14:03:11 UTC "
            "and could not be renewed: Invalid status response: 401. "
            "Log in again: zorvit uaa login 'my uaa' cf 'o'\\''neil@example.com'");
  // Inside the margin the expiry is still ahead; a reason's own full stop is not doubled.
  EXPECT_EQ(ExpiredLogInText("my-uaa", client, exp, exp - 1, "Invalid response content."),
            "The log-in of client admin to my-uaa expires at 2026-12-16 14:03:11 UTC "
            "and could not be renewed: Invalid response content. "
            "Log in again: zorvit uaa login my-uaa admin");
  // A user of an outside identity provider has no UAA password: a passcode logs them in.
  Context external = user;
  // Any origin other than uaa marks an outside identity provider, so the command gives --sso in
  // place of the user name.
  external.UserName = "jo";
  external.Access = Token(R"({"user_name":"jo","origin":"corp-saml"})");
  EXPECT_EQ(ExpiredLogInText("my-uaa", external, exp, exp, ""),
            "The log-in of user jo to my-uaa expired at 2026-12-16 14:03:11 UTC. "
            "Log in again: zorvit uaa login my-uaa cf --sso");
  // An origin of uaa is an ordinary UAA user, so the user name is back in the command.
  external.Access = Token(R"({"user_name":"jo","origin":"uaa"})");
  EXPECT_THAT(ExpiredLogInText("my-uaa", external, exp, exp, ""),
              ::testing::EndsWith("zorvit uaa login my-uaa cf jo"));
}

const std::string kUaa = "https://uaa.example.com";
const std::string kInstance = "/v3/service_instances/i1";
// bob's renewal: an issuer for cf without a secret, with the stored TLS
// settings, asked for the refresh token grant alone.
const std::vector<std::string> kRenewalOfRefresh1{
    "issuer " + kUaa + " cf secret= skip=true ca=/ca.pem", "refresh token grant refresh-1"};

class RenewalTest : public testing::TargetsTest {
 protected:
  void SetUp() override {
    TargetsTest::SetUp();
    // The slot owns the factory, so issuers_ is a plain pointer that stays valid only while
    // issuersSlot_ holds it.
    auto issuers = std::make_unique<fakes::FakeTokenIssuerFactory>();
    issuers_ = issuers.get();
    // Each event the fake reports, an issuer made or a grant asked, is appended to issued_ in
    // order.
    issuers_->onEvent = [this](const std::string& event) { issued_.push_back(event); };
    issuersSlot_.emplace(uaa::TokenIssuerFactory, std::move(issuers));
    // Instance i1 is answered as uaa-one, which is the name every failure line in these tests
    // expects.
    answerInstance("i1", "uaa-one");
  }

  // bob's log-in through "cf", its token expiring `lifetime` seconds from now.
  void loginBob(std::int64_t lifetime, const std::string& refresh = "refresh-1") {
    // The TLS settings stored here, skip set and /ca.pem, are the ones kRenewalOfRefresh1 expects
    // the renewal issuer to be built with.
    store_->SetCurrent(kUaa, kInstance, true, "/ca.pem", bobToken(lifetime, refresh, "j-1"));
  }

  uaa::TokenResponse bobToken(std::int64_t lifetime, const std::string& refresh,
                              const std::string& jti) const {
    // exp is Now() plus lifetime, so a negative lifetime stores a token that has already expired.
    // The jti becomes the context ID that the tests check.
    std::string claims = base::Sprintf(
        R"({"jti":"%s","user_id":"id-bob","user_name":"bob","client_id":"cf","scope":["openid"],"exp":%d})",
        jti, Now() + lifetime);
    return {"bearer", Token(claims), refresh};
  }

  // Reads the context back from the file itself rather than from the store, and takes bob from the
  // first target.
  Context savedBob() const {
    auto targets = DecodeTargets(*fileText());
    return targets->at(0).Contexts.at("bob");
  }

  fakes::FakeTokenIssuerFactory* issuers_ = nullptr;
  // Every issuer made and every grant asked, in order.
  std::vector<std::string> issued_;
  std::optional<base::ScopedReplace<uaa::TokenIssuerFactoryInterface>> issuersSlot_;
};

// Neither a token an hour from expiry nor one with no exp claim causes an issuer to be made.
TEST_F(RenewalTest, AFreshTokenOrOneWithoutExpiryIsGivenAsStored) {
  loginBob(3600);
  EXPECT_EQ(store_->GetCurrent().context.ID, "j-1");
  store_->SetCurrent(kUaa, kInstance, false, "", {"bearer", Token(R"({"client_id":"c"})"), ""});
  EXPECT_EQ(store_->GetCurrent().context.ClientID, "c");
  EXPECT_TRUE(issued_.empty());
}

// A long-expired token and one exactly at the margin are each renewed with one issuer and one
// refresh grant. The answer's tokens replace the stored ones both in memory and in the file. An
// empty refresh token in the answer keeps the old one.
TEST_F(RenewalTest, AnExpiredTokenIsRenewedAndTheNewTokensSaved) {
  struct Case {
    std::int64_t lifetime;
    std::string refreshAnswered;  // empty: the server keeps the refresh token as it was
    std::string refreshKept;
  } cases[] = {
      {-600, "refresh-2", "refresh-2"},
      {kExpiryMargin, "refresh-2", "refresh-2"},
      {-600, "", "refresh-1"},
  };
  for (const Case& c : cases) {
    // The fixture persists across cases, so the record is cleared before each one.
    issued_.clear();
    loginBob(c.lifetime);
    issuers_->answer = bobToken(3600, c.refreshAnswered, "j-2");

    // GetCurrent itself triggers the renewal.
    Context current = store_->GetCurrent().context;
    EXPECT_EQ(issued_, kRenewalOfRefresh1);
    EXPECT_EQ(current.ID, "j-2");
    EXPECT_EQ(current.Access, issuers_->answer->Access);
    EXPECT_EQ(current.Refresh, c.refreshKept);
    Context saved = savedBob();
    EXPECT_EQ(saved.Access, current.Access);
    EXPECT_EQ(saved.Refresh, c.refreshKept);
    EXPECT_TRUE(saved.Current);
  }
}

// Without a refresh token no issuer is made; with one, the refusal reason joins the message.
// Either way GetCurrent reports exactly one failure, throws QuietExit, and leaves the file byte
// for byte as it was.
TEST_F(RenewalTest, AnExpiredTokenThatCannotBeRenewedFailsBeforeAnythingIsSent) {
  struct Case {
    std::string refresh;
    std::optional<std::string> refused;
    std::string why;
  } cases[] = {
      {"", std::nullopt, ""},
      {"refresh-1", "Invalid status response: 401",
       " and could not be renewed: Invalid status "
       "response: 401"},
  };
  for (const Case& c : cases) {
    ui_->failures.clear();
    issued_.clear();
    loginBob(-600, c.refresh);
    std::string before = *fileText();
    // exp is read before the attempt so the message can be checked against the stored expiry.
    std::int64_t exp = *ExpiresAt(savedBob().Access);
    if (c.refused) issuers_->answer = base::Error{*c.refused};

    EXPECT_THROW(store_->GetCurrent(), base::QuietExit);
    EXPECT_THAT(ui_->failures,
                ElementsAre("The log-in of user bob to uaa-one expired at " + FormatUTC(exp) +
                            c.why + ". Log in again: zorvit uaa login uaa-one cf bob"));
    EXPECT_EQ(issued_, c.refresh.empty() ? std::vector<std::string>{} : kRenewalOfRefresh1);
    EXPECT_EQ(*fileText(), before);
    // Shown as stored all the same.
    EXPECT_EQ(store_->GetCurrentAsStored().context.Refresh, c.refresh);
  }
}

// An answer lacking an access token or a token type is refused with its own reason. So is one
// whose token has already expired or falls inside the margin. In each case the stored log-in is
// left untouched.
TEST_F(RenewalTest, ARenewalWithoutAUsableTokenIsRefusedAndTheLogInKept) {
  // soon lies inside the margin, so this token would already count as expired when sent.
  const std::int64_t soon = Now() + 10;
  const std::int64_t past = Now() - 60;
  struct Case {
    uaa::TokenResponse answer;
    std::string why;
  } cases[] = {
      {{"bearer", "", "refresh-2"}, "the answer holds no access token"},
      {{"", bobToken(3600, "refresh-2", "j-2").Access, "refresh-2"},
       "the answer holds no token type"},
      {{"bearer", Token(base::Sprintf(R"({"user_name":"bob","exp":%d})", past)), "refresh-2"},
       "the new token expired at " + FormatUTC(past)},
      {{"bearer", Token(R"({"user_name":"bob","exp":0})"), "refresh-2"},
       "the new token expired at 1970-01-01 00:00:00 UTC"},
      {{"bearer", Token(base::Sprintf(R"({"user_name":"bob","exp":%d})", soon)), "refresh-2"},
       "the new token expires at " + FormatUTC(soon) + ", too soon to be sent"},
  };
  for (const Case& c : cases) {
    ui_->failures.clear();
    issued_.clear();
    loginBob(-600);
    std::string before = *fileText();
    std::int64_t exp = *ExpiresAt(savedBob().Access);
    issuers_->answer = c.answer;

    EXPECT_THROW(store_->GetCurrent(), base::QuietExit);
    EXPECT_THAT(ui_->failures, ElementsAre("The log-in of user bob to uaa-one expired at " +
                                           FormatUTC(exp) + " and could not be renewed: " + c.why +
                                           ". Log in again: zorvit uaa login uaa-one cf bob"));
    EXPECT_EQ(*fileText(), before);

    // The refresh token kept serves the next renewal.
    issued_.clear();
    // The refused answer was not saved, so the next renewal still asks with refresh-1 and then
    // succeeds.
    issuers_->answer = bobToken(3600, "refresh-2", "j-2");
    EXPECT_EQ(store_->GetCurrent().context.ID, "j-2");
    EXPECT_EQ(issued_, kRenewalOfRefresh1);
  }
}

// With no refresh token, renewal fails at once, and because exp is ten seconds ahead the message
// speaks of the future.
TEST_F(RenewalTest, ALogInInsideTheMarginSaysItExpiresRatherThanExpired) {
  loginBob(10, "");
  std::int64_t exp = *ExpiresAt(savedBob().Access);
  EXPECT_THROW(store_->GetCurrent(), base::QuietExit);
  EXPECT_THAT(ui_->failures,
              ElementsAre("The log-in of user bob to uaa-one expires at " + FormatUTC(exp) +
                          ". Log in again: zorvit uaa login uaa-one cf bob"));
}

// A client context with exp 0 fails like any expired one, and LookupAndSetCurrent will not pick it
// for admin either.
TEST_F(RenewalTest, AnExpOfZeroIsLongPastNotNoExpiry) {
  store_->SetCurrent(kUaa, kInstance, false, "",
                     {"bearer", Token(R"({"client_id":"admin","exp":0})"), ""});
  EXPECT_THROW(store_->GetCurrent(), base::QuietExit);
  EXPECT_THAT(ui_->failures,
              ElementsAre("The log-in of client admin to uaa-one expired at 1970-01-01 00:00:00 "
                          "UTC. Log in again: zorvit uaa login uaa-one admin"));
  EXPECT_FALSE(store_->LookupAndSetCurrent(kUaa, "admin"));
}

TEST_F(RenewalTest, AnExpiredContextIsNotSelectedForReuse) {
  for (std::int64_t lifetime : {-600L, kExpiryMargin}) {
    loginBob(lifetime);
    store_->SetCurrentForID(99);
    std::string before = *fileText();
    // The lookup refuses a context that is expired or at the margin and leaves the file unchanged.
    EXPECT_FALSE(store_->LookupAndSetCurrent(kUaa, "bob")) << lifetime;
    EXPECT_EQ(*fileText(), before);
  }
  loginBob(3600);
  store_->SetCurrentForID(99);
  // A context an hour from expiry is selected again without any issuer being made.
  EXPECT_TRUE(store_->LookupAndSetCurrent(kUaa, "bob"));
  EXPECT_TRUE(issued_.empty());
}

}  // namespace
}  // namespace zorvit::uaac
