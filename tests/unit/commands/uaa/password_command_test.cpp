// `uaa password` over a fake targets store and a SCIM client that records
// its requests: what it asks, what it sends for the current user, and that a
// client's log-in or a missing current password sends nothing.
#include <gtest/gtest.h>

#include "base/process_value.h"
#include "commands/uaa/run_leaf_command.h"
#include "commands/uaa/subcommands.h"
#include "fakes/fake_scim.h"
#include "fakes/fake_targets.h"
#include "fakes/fake_ui.h"

namespace zorvit::commands::uaa {
namespace {

using List = std::vector<std::string>;

using zorvit::fakes::FakeScimFactory;

// Installs a fake UI, targets store and SCIM factory into the globals for each test, and sets a
// current target where user alice is logged in through client cf. The ScopedReplace members
// restore the globals at teardown.
class PasswordCommandTest : public ::testing::Test {
 protected:
  PasswordCommandTest()
      : ui_(global::UI, std::make_unique<zorvit::fakes::FakeUI>()),
        targets_(uaac::Targets, std::make_unique<zorvit::fakes::FakeTargets>()),
        factory_(zorvit::uaa::ScimFactory, std::make_unique<FakeScimFactory>()) {
    uaac::CurrentTarget current;
    current.target.TargetURL = "https://uaa.example.com";
    current.context.ClientID = "cf";
    current.context.UserName = "alice";
    // An ID that needs escaping in a path.
    current.context.UserID = "id/1 2";
    current.context.Access = "token-1";
    current.context.Type = "bearer";
    current.instance = {"uaa-one", "guid-1", "/v3/service_instances/guid-1"};
    // The fake store hands this target back to the command; later tests edit targets().current in
    // place to vary it.
    targets().current = current;
    factory().record->requestAnswer = base::Ok();  // the server takes the change
  }

  // These accessors cast the globals back to the fakes installed by the constructor, so they are
  // only valid while this fixture is alive.
  zorvit::fakes::FakeUI& ui() { return static_cast<zorvit::fakes::FakeUI&>(*global::UI); }
  zorvit::fakes::FakeTargets& targets() {
    return static_cast<zorvit::fakes::FakeTargets&>(*uaac::Targets);
  }
  FakeScimFactory& factory() { return static_cast<FakeScimFactory&>(*zorvit::uaa::ScimFactory); }
  List SentRequests() { return factory().record->requests; }

  // `uaa password WORDS...` as the parser runs it: before step, then action.
  int Run(const List& words, const List& answers = {}) {
    ui().answers.assign(answers.begin(), answers.end());
    // Returns the exit status: 0 on success, and 1 on a usage error or a UI failure, as the tests
    // check.
    return RunLeafCommand(PasswordCommand(), words);
  }

 private:
  base::ScopedReplace<terminal::UI> ui_;
  base::ScopedReplace<uaac::TargetsInterface> targets_;
  base::ScopedReplace<zorvit::uaa::ScimFactoryInterface> factory_;
};

// The user ID "id/1 2" percent-encoded in the path ("/" as %2F, space as %20), with a body
// carrying the old and then the new password.
const char* const kPut =
    R"(PUT /Users/id%2F1%202/password {"oldPassword":"old-pw","password":"new-pw"})";

// Passwords come from flags, from prompts, or from a mix. Each case sends the one PUT and builds
// the SCIM client from the current target's URL, token type and token. A prompted new password is
// asked twice.
TEST_F(PasswordCommandTest, SendsTheOldAndNewPasswordsForTheCurrentUserWithItsToken) {
  struct Case {
    const char* name;
    List words;
    List answers;
    List prompts;
  };
  for (const Case& c : {
           Case{"flags", {"--old", "old-pw", "-p", "new-pw"}, {}, {}},
           Case{"prompts",
                {},
                {"old-pw", "new-pw", "new-pw"},
                {"Current Password", "New Password", "Verify New Password"}},
           Case{"old from the flag",
                {"--old", "old-pw"},
                {"new-pw", "new-pw"},
                {"New Password", "Verify New Password"}},
       }) {
    SCOPED_TRACE(c.name);
    // Records from the previous case are cleared, so each case checks only its own requests,
    // prompts and output.
    factory().record->requests.clear();
    factory().madeFor.clear();
    ui().prompts.clear();
    ui().saidPlain.clear();
    targets().calls.clear();

    EXPECT_EQ(Run(c.words, c.answers), 0);
    EXPECT_EQ(ui().PromptTexts(), c.prompts);
    EXPECT_EQ(SentRequests(), List{kPut});
    EXPECT_EQ(factory().madeFor, List{"https://uaa.example.com bearer token-1"});
    // Checked as stored before asking; the token sent is the one GetCurrent
    // gives, renewed when it must be.
    EXPECT_EQ(targets().calls, (List{"GetCurrentAsStored", "GetCurrent"}));
    EXPECT_EQ(ui().Output(),
              "Changing the password of user alice on service instance uaa-one\nOK\n");
  }
}

// An empty user name stands for a client's own log-in, and a name without an ID for an incomplete
// user log-in. Both fail after only the stored target is read, with no prompt and no SCIM client
// made.
TEST_F(PasswordCommandTest, ALogInWithoutAUserIDIsRefusedBeforeAnythingIsAskedOrSent) {
  struct Case {
    const char* userName;
    const char* failure;
  };
  for (const Case& c : {
           Case{"",
                "The current context is client cf's own: changing a password needs a user's "
                "log-in. Log in as the user using the 'zorvit uaa login UAA_INSTANCE CLIENT_ID "
                "USERNAME' command"},
           Case{"alice",
                "The log-in of user alice holds no user ID. Log in again using the 'zorvit uaa "
                "login' command"},
       }) {
    SCOPED_TRACE(c.userName);
    targets().calls.clear();
    ui().failures.clear();
    targets().current->context.UserName = c.userName;
    targets().current->context.UserID.clear();
    // Answers are queued only to show that none of them is consumed.
    EXPECT_EQ(Run({}, {"old-pw", "new-pw", "new-pw"}), 1);
    EXPECT_EQ(ui().failures, List{c.failure});
    EXPECT_TRUE(ui().prompts.empty());
    EXPECT_EQ(targets().calls, List{"GetCurrentAsStored"});
    EXPECT_TRUE(factory().madeFor.empty());
  }
}

// The new password comes from -p, so the only prompt is for the current one; its empty answer
// fails the command before any SCIM client is made.
TEST_F(PasswordCommandTest, NoCurrentPasswordEndsTheCommandBeforeTheNewOneIsAsked) {
  // No terminal gives the empty text, as does an empty answer.
  EXPECT_EQ(Run({"-p", "new-pw"}, {""}), 1);
  EXPECT_EQ(ui().PromptTexts(), List{"Current Password"});
  EXPECT_EQ(ui().failures, List{"The current password is needed: type it at a terminal or give "
                                "it with --old"});
  EXPECT_TRUE(factory().madeFor.empty());
}

// The request is still sent once; the output shows FAILED and the server's text unchanged, and no
// OK.
TEST_F(PasswordCommandTest, TheServersRefusalIsShownUnchangedWithoutOk) {
  factory().record->requestFailureStatus = 401;
  factory().record->requestAnswer =
      base::Error{"Invalid status response: 401. Old password is incorrect"};
  EXPECT_EQ(Run({"--old", "old-pw", "-p", "new-pw"}), 1);
  EXPECT_EQ(SentRequests(), List{kPut});
  EXPECT_EQ(ui().Output(),
            "Changing the password of user alice on service instance uaa-one\nFAILED\n"
            "Invalid status response: 401. Old password is incorrect\n");
}

// A positional argument is Incorrect Usage before the targets store is even read.
TEST_F(PasswordCommandTest, ArgumentsAreRefused) {
  EXPECT_EQ(Run({"alice", "--old", "old-pw", "-p", "new-pw"}), 1);
  EXPECT_EQ(ui().Output(), "Incorrect Usage\n");
  EXPECT_TRUE(targets().calls.empty());
}

}  // namespace
}  // namespace zorvit::commands::uaa
