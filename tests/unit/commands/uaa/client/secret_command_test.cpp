// `uaa client secret` over a fake targets store and a SCIM client that
// records its requests: which change each flag asks of the server, what is
// asked for first, and that a contradiction sends nothing.
#include <gtest/gtest.h>

#include "base/process_value.h"
#include "commands/uaa/client/subcommands.h"
#include "commands/uaa/run_leaf_command.h"
#include "fakes/fake_scim.h"
#include "fakes/fake_targets.h"
#include "fakes/fake_ui.h"

namespace zorvit::commands::uaa::client {
namespace {

using List = std::vector<std::string>;

using zorvit::fakes::FakeScimFactory;

// Fixture that puts fakes in place of the global UI, targets store and SCIM factory, and sets a
// current target for instance uaa-one with a bearer token. The ScopedReplace members put the
// previous objects back when the fixture is destroyed.
class SecretCommandTest : public ::testing::Test {
 protected:
  SecretCommandTest()
      : ui_(global::UI, std::make_unique<zorvit::fakes::FakeUI>()),
        targets_(uaac::Targets, std::make_unique<zorvit::fakes::FakeTargets>()),
        factory_(zorvit::uaa::ScimFactory, std::make_unique<FakeScimFactory>()) {
    uaac::CurrentTarget current;
    current.target.TargetURL = "https://uaa.example.com";
    current.context.Access = "token-1";
    current.context.Type = "bearer";
    current.instance = {"uaa-one", "guid-1", "/v3/service_instances/guid-1"};
    targets().current = current;
    // The SCIM client answers each recorded request with success unless a test sets another
    // answer, as the refusal test does.
    factory().record->requestAnswer = base::Ok();  // the server takes the change
  }

  // The accessors downcast the globals, which holds only while the fixture's replacements are in
  // place.
  zorvit::fakes::FakeUI& ui() { return static_cast<zorvit::fakes::FakeUI&>(*global::UI); }
  zorvit::fakes::FakeTargets& targets() {
    return static_cast<zorvit::fakes::FakeTargets&>(*uaac::Targets);
  }
  FakeScimFactory& factory() { return static_cast<FakeScimFactory&>(*zorvit::uaa::ScimFactory); }

  // `uaa client secret WORDS...` as the parser runs it: before step, then action.
  int Run(const List& words, const List& answers = {}) {
    // Loads this run's answers and clears prompts, printed text and recorded requests, so each
    // loop iteration compares only its own run; otherwise Output() and requests would pile up
    // across cases.
    ui().answers.assign(answers.begin(), answers.end());
    ui().prompts.clear();
    ui().saidPlain.clear();
    factory().record->requests.clear();
    return RunLeafCommand(SecretCommand(), words);
  }

 private:
  base::ScopedReplace<terminal::UI> ui_;
  base::ScopedReplace<uaac::TargetsInterface> targets_;
  base::ScopedReplace<zorvit::uaa::ScimFactoryInterface> factory_;
};

// A client ID that needs escaping in a path.
const char* const kPath = "PUT /oauth/clients/a%2Fb%20c/secret ";

// Each case uses client ID "a/b c", which appears escaped in kPath but unescaped in the body and
// printed text. Only --add without -s prompts, twice for verification; -s alone sends no
// changeMode, --add sends ADD, and --delete-old sends DELETE with no secret.
TEST_F(SecretCommandTest, EachFlagAsksForItsOwnChange) {
  struct Case {
    List words;
    List answers;
    List prompts;
    std::string said;
    std::string body;
  };
  const List verified{"New Client Secret", "Verify New Client Secret"};
  for (const Case& c : {
           Case{{"-s", "s2"},
                {},
                {},
                "Changing the secret of client a/b c",
                R"({"clientId":"a/b c","secret":"s2"})"},
           Case{{"--add", "-s", "s2"},
                {},
                {},
                "Adding a secret to client a/b c",
                R"({"clientId":"a/b c","secret":"s2","changeMode":"ADD"})"},
           Case{{"--add"},
                {"s2", "s2"},
                verified,
                "Adding a secret to client a/b c",
                R"({"clientId":"a/b c","secret":"s2","changeMode":"ADD"})"},
           Case{{"--delete-old"},
                {},
                {},
                "Deleting the old secret of client a/b c",
                R"({"clientId":"a/b c","changeMode":"DELETE"})"},
       }) {
    List words{"a/b c"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    // Labels any failure with the full word list, since the loop would otherwise hide which case
    // failed.
    SCOPED_TRACE(testing::PrintToString(words));
    EXPECT_EQ(Run(words, c.answers), 0);
    EXPECT_EQ(ui().PromptTexts(), c.prompts);
    EXPECT_EQ(factory().record->requests, List{kPath + c.body});
    EXPECT_EQ(ui().Output(), c.said + " on service instance uaa-one\nOK\n");
  }
}

// The exit status is 1 and the server's error text follows FAILED verbatim.
TEST_F(SecretCommandTest, TheServersRefusalIsShownUnchangedWithoutOk) {
  const char* refusal =
      "Invalid status response: 400. client secret is either empty or client has only one "
      "secret.";
  factory().record->requestAnswer = base::Error{refusal};
  EXPECT_EQ(Run({"a/b c", "--delete-old"}), 1);
  EXPECT_EQ(ui().Output(), std::string("Deleting the old secret of client a/b c on service "
                                       "instance uaa-one\nFAILED\n") +
                               refusal + "\n");
}

// The third word list has no client ID. All three runs stop before prompting, so the offered
// answers go unused.
TEST_F(SecretCommandTest, DeleteOldWithAddOrASecretIsIncorrectUsageAndSendsNothing) {
  for (const List& words : {List{"app", "--add", "--delete-old"},
                            List{"app", "--delete-old", "-s", "s2"}, List{"--delete-old"}}) {
    SCOPED_TRACE(testing::PrintToString(words));
    EXPECT_EQ(Run(words, {"s2", "s2"}), 1);
    EXPECT_EQ(ui().Output(), "Incorrect Usage\n");
    EXPECT_TRUE(ui().prompts.empty());
  }
  // Checked once after the loop, covering all three runs: no SCIM client was made and the targets
  // store was never called.
  EXPECT_TRUE(factory().madeFor.empty());
  EXPECT_TRUE(targets().calls.empty());
}

}  // namespace
}  // namespace zorvit::commands::uaa::client
