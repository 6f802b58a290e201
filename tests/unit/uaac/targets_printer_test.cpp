/*
 * Checks the two listings built from stored targets. PrintTargets numbers one row per context, or
 * one No context row for a target without contexts. PrintCurrentTarget shows the current target's
 * current context, with its access token cut down by RedactToken. Each target's display name is
 * fetched by instance GUID from the answers set through answer and failFetch, and a failed fetch
 * puts a single failure line ahead of the table. The colour tests rely on each listing reaching
 * the UI in one write.
 */
#include "uaac/targets_printer.h"

#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "targets_test_env.h"
#include "terminal/color_guard.h"
#include "uaac/targets_file.h"

namespace zorvit::uaac {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::Token;

// The token is readable, so its last eight characters can be checked and the whole string shown to
// be absent.
const std::string kAccess = Token(R"({"user_name":"bob"})");

class TargetsPrinterTest : public testing::TargetsTest {
 protected:
  // One: instance i1, current, contexts "admin" (current) and "bob"; two:
  // instance i2, no contexts; three: instance i3, no contexts, logged in by
  // an earlier version that kept the instance's v2 path.
  std::vector<Target> threeTargets() const {
    Target one;
    one.TargetURL = "https://one";
    one.CfInstanceURL = "/v3/service_instances/i1";
    one.Current = true;
    one.Contexts["admin"].ClientID = "admin";
    one.Contexts["admin"].Current = true;
    Context& bob = one.Contexts["bob"];
    bob.UserID = "u1";
    bob.UserName = "bob";
    bob.ClientID = "app";
    bob.Access = kAccess;
    Target two;
    two.TargetURL = "https://two";
    two.CfInstanceURL = "/v3/service_instances/i2";
    Target three;
    three.TargetURL = "https://three";
    // The v2 path here shows that listings also fetch by GUID.
    three.CfInstanceURL = "/v2/service_instances/i3";
    return {one, two, three};
  }

  void answer(const std::string& guid, const std::string& name) { answerInstance(guid, name); }
  // A missing answer makes that instance's fetch fail.
  void failFetch(const std::string& guid) { answerInstance(guid, std::nullopt); }
};

// Row numbers run over every row: target one takes 1 and 2 for its contexts in key order, then
// targets two and three take one row each. The star marks the current context of the current
// target.
TEST_F(TargetsPrinterTest, ListsEveryRowWithTheCurrentOneMarked) {
  answer("i1", "uaa-one");
  answer("i2", "uaa-two");
  answer("i3", "uaa-three");
  PrintTargets(threeTargets());
  EXPECT_EQ(ui_->Output(),
            "ID       Target      Context\n"
            "1    *   uaa-one     Client: admin\n"
            "2        uaa-one     User: bob, Client: app\n"
            "3        uaa-two     No context\n"
            "4        uaa-three   No context\n");
  // One fetch per target, by its GUID: the v2 path is never asked.
  EXPECT_THAT(curl_->asked, ElementsAre("/v3/service_instances/i1", "/v3/service_instances/i2",
                                        "/v3/service_instances/i3"));
}

// With target one no longer current, its admin context loses the star even though that context's
// own Current is still set.
TEST_F(TargetsPrinterTest, ATargetWithoutContextsIsMarkedWhenCurrent) {
  answer("i1", "uaa-one");
  answer("i2", "uaa-two");
  answer("i3", "uaa-three");
  std::vector<Target> targets = threeTargets();
  targets[0].Current = false;
  targets[1].Current = true;
  PrintTargets(targets);
  EXPECT_THAT(ui_->Output(), HasSubstr("1        uaa-one     Client: admin\n"));
  EXPECT_THAT(ui_->Output(), HasSubstr("3    *   uaa-two     No context\n"));
}

// Target two's row is dropped but its number is still used up, so target three keeps 4.
TEST_F(TargetsPrinterTest, ATargetThatCannotBeFetchedShowsNoRowsAndTheOthersKeepTheirNumbers) {
  answer("i1", "uaa-one");
  failFetch("i2");
  answer("i3", "uaa-three");
  PrintTargets(threeTargets());
  EXPECT_EQ(ui_->Output(),
            "Failed to fetch one or more target UAA's info\n"
            "ID       Target      Context\n"
            "1    *   uaa-one     Client: admin\n"
            "2        uaa-one     User: bob, Client: app\n"
            "4        uaa-three   No context\n");
}

// With no rows left, the header is not printed either.
TEST_F(TargetsPrinterTest, WhenNoTargetCanBeFetchedOnlyTheFailureIsPrinted) {
  for (const char* guid : {"i1", "i2", "i3"}) failFetch(guid);
  PrintTargets(threeTargets());
  EXPECT_EQ(ui_->Output(), "Failed to fetch one or more target UAA's info\n");
}

TEST_F(TargetsPrinterTest, AnEmptyStoreHasNoTargets) {
  PrintTargets({});
  EXPECT_EQ(ui_->Output(), "No UAA targets\n");
}

// The first line is a blank row as wide as the label column: 16 characters, from Access Token:
// plus three spaces.
TEST_F(TargetsPrinterTest, TheCurrentTargetShowsItsUserClientAndARedactedToken) {
  answer("i1", "uaa-one");
  std::vector<Target> targets = threeTargets();
  targets[0].Contexts["admin"].Current = false;
  targets[0].Contexts["bob"].Current = true;
  PrintCurrentTarget(targets);
  EXPECT_EQ(ui_->Output(),
            "                \n"
            "Target:         uaa-one\n"
            "URL:            https://one\n"
            "User:           bob\n"
            "Client:         app\n"
            "Access Token:   ..." +
                kAccess.substr(kAccess.size() - 8) + "\n");
  EXPECT_THAT(ui_->Output(), ::testing::Not(HasSubstr(kAccess)));
}

// An empty access token redacts to an empty string, so nothing follows its label.
TEST_F(TargetsPrinterTest, AContextWithoutUserShowsNoUserRow) {
  answer("i1", "uaa-one");
  PrintCurrentTarget(threeTargets());
  EXPECT_EQ(ui_->Output(),
            "                \n"
            "Target:         uaa-one\n"
            "URL:            https://one\n"
            "Client:         admin\n"
            "Access Token:   \n");
}

// Target two is current but has no contexts, so No context set is printed. Its name fetch failed,
// so Target is blank. With only Target: and URL: rows, the column narrows to 10.
TEST_F(TargetsPrinterTest, FailuresToFindTheContextOrInstanceComeBeforeTheTable) {
  failFetch("i2");
  std::vector<Target> targets = threeTargets();
  targets[0].Current = false;
  targets[1].Current = true;
  PrintCurrentTarget(targets);
  EXPECT_EQ(ui_->Output(),
            "Failed to fetch target UAA's info\n"
            "No context set\n"
            "          \n"
            "Target:   \n"
            "URL:      https://two\n");
}

TEST_F(TargetsPrinterTest, WithoutACurrentTargetNothingIsFetched) {
  std::vector<Target> targets = threeTargets();
  targets[0].Current = false;
  PrintCurrentTarget(targets);
  EXPECT_EQ(ui_->Output(), "No UAA target set\n");
  // The name is fetched only for the current target, so without one no request is made.
  EXPECT_TRUE(curl_->asked.empty());
}

// An 18-character token shows its last eight. The token is left uncoloured, so the table ends in
// plain text.
TEST_F(TargetsPrinterTest, LabelsAndValuesAreEntityColouredButTheTokenIsPlain) {
  terminal::ColorGuard colour(true);
  answer("i1", "uaa-one");
  std::vector<Target> targets = threeTargets();
  targets[0].Contexts["admin"].Access = "0123456789abcdefgh";
  PrintCurrentTarget(targets);
  ASSERT_EQ(ui_->said.size(), 1u);
  const std::string& table = ui_->said[0];
  EXPECT_THAT(table, HasSubstr(terminal::EntityNameColor("uaa-one")));
  EXPECT_THAT(table, HasSubstr(terminal::EntityNameColor("Access Token:")));
  EXPECT_THAT(table, HasSubstr(terminal::EntityNameColor("admin")));
  EXPECT_TRUE(base::EndsWith(table, "   ...abcdefgh")) << table;
}

TEST_F(TargetsPrinterTest, TheListingsHeadersAreHeaderColoured) {
  terminal::ColorGuard colour(true);
  answer("i1", "uaa-one");
  answer("i2", "uaa-two");
  answer("i3", "uaa-three");
  PrintTargets(threeTargets());
  ASSERT_EQ(ui_->said.size(), 1u);
  // The first line of the single write is the header row.
  std::string header = ui_->said[0].substr(0, ui_->said[0].find('\n'));
  for (const char* name : {"ID", "Target", "Context"}) {
    EXPECT_THAT(header, HasSubstr(terminal::HeaderColor(name)));
  }
  EXPECT_THAT(ui_->said[0], HasSubstr(terminal::EntityNameColor("uaa-three")));
}

// The count shown is the smaller of eight and half the length rounded down. So 28 characters show
// 8, 16 show 8, 4 show 2, and 1 shows only the dots, while an empty token gives no dots at all.
TEST(RedactTokenTest, ShowsAtMostTheLastEightCharactersAndNeverHalfOrMore) {
  EXPECT_EQ(RedactToken("header.claims.signature-1234"), "...ure-1234");
  EXPECT_EQ(RedactToken("0123456789abcdef"), "...89abcdef");
  EXPECT_EQ(RedactToken("abcd"), "...cd");
  EXPECT_EQ(RedactToken("a"), "...");
  EXPECT_EQ(RedactToken(""), "");
}

}  // namespace
}  // namespace zorvit::uaac
