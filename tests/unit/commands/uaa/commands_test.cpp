// The uaa client and user commands over a fake targets store and a fake SCIM
// client: what they send, what they print, and that nothing is written when
// they give up.
#include <gtest/gtest.h>

#include "base/process_value.h"
#include "commands/uaa/client/client_command.h"
#include "commands/uaa/run_leaf_command.h"
#include "commands/uaa/user/user_command.h"
#include "fakes/fake_scim.h"
#include "fakes/fake_targets.h"
#include "fakes/fake_ui.h"

namespace zorvit::commands::uaa {
namespace {

using List = std::vector<std::string>;
using zorvit::uaa::Client;
using zorvit::uaa::User;
using zorvit::uaa::Value;

// Same fakes and current target as the secret-command fixture, but without presetting a request
// answer; tests seed the fake server's clients and users instead.
class UaaCommandsTest : public ::testing::Test {
 protected:
  UaaCommandsTest()
      : ui_(global::UI, std::make_unique<zorvit::fakes::FakeUI>()),
        targets_(uaac::Targets, std::make_unique<zorvit::fakes::FakeTargets>()),
        factory_(zorvit::uaa::ScimFactory, std::make_unique<fakes::FakeScimFactory>()) {
    uaac::CurrentTarget current;
    current.target.TargetURL = "https://uaa.example.com";
    current.context.Access = "token-1";
    current.context.Type = "bearer";
    current.instance = {"uaa-one", "guid-1", "/v3/service_instances/guid-1"};
    targets().current = current;
  }

  zorvit::fakes::FakeUI& ui() { return static_cast<zorvit::fakes::FakeUI&>(*global::UI); }
  zorvit::fakes::FakeTargets& targets() {
    return static_cast<zorvit::fakes::FakeTargets&>(*uaac::Targets);
  }
  fakes::FakeScimFactory& factory() {
    return static_cast<fakes::FakeScimFactory&>(*zorvit::uaa::ScimFactory);
  }
  // The record shared by the fake factory, where tests seed stored clients and users and read back
  // calls and written objects.
  fakes::ScimRecord& server() { return *factory().record; }

  // Runs `family` `words...` (such as "create", "app", "--name", "x") as the
  // parser would: before step, then action. Gives the exit status.
  int Run(const cli::Command& family, const List& words, List answers = {}) {
    // The loop keeps the last subcommand whose names match words[0]; words.at(0) throws on an
    // empty list.
    ui().answers.assign(answers.begin(), answers.end());
    const cli::Command* command = nullptr;
    for (const cli::Command& sub : family.subcommands.List()) {
      if (sub.HasName(words.at(0))) command = &sub;
    }
    // EXPECT_NE records a failure but carries on, so the early return keeps a null command from
    // being dereferenced.
    EXPECT_NE(command, nullptr) << words.at(0);
    if (!command) return -1;
    return RunLeafCommand(*command, List(words.begin() + 1, words.end()));
  }

  // Run clears no prompts, so the texts pile up across runs in one test. For example, the
  // user-create test sees alice's two prompts after bob's run as well.
  List Prompts() { return ui().PromptTexts(); }

 private:
  base::ScopedReplace<terminal::UI> ui_;
  base::ScopedReplace<uaac::TargetsInterface> targets_;
  base::ScopedReplace<zorvit::uaa::ScimFactoryInterface> factory_;
};

// Every wrong argument count, for each subcommand in both families, gives Incorrect Usage and
// status 1. saidPlain is cleared per run because Output() would otherwise pile up.
TEST_F(UaaCommandsTest, ArgumentCheckWantsExactlyOneArgument) {
  for (const List& words : {List{"create"}, List{"create", "a", "b"}, List{"get"},
                            List{"update", "a", "b"}, List{"delete"}}) {
    for (const cli::Command& family : {client::ClientCommand(), user::UserCommand()}) {
      ui().saidPlain.clear();
      EXPECT_EQ(Run(family, words, {"s", "s"}), 1);
      EXPECT_EQ(ui().Output(), "Incorrect Usage\n");
    }
  }
  EXPECT_TRUE(targets().calls.empty());
  EXPECT_TRUE(factory().madeFor.empty());
}

// Exactly two failures are reported, both about the missing target. The client run's bad validity
// "x" is therefore never reported, and neither run prompts.
TEST_F(UaaCommandsTest, WithoutATargetNothingIsAskedOrSent) {
  targets().current.reset();
  EXPECT_EQ(Run(client::ClientCommand(), {"create", "app", "--access_token_validity", "x"}), 1);
  EXPECT_EQ(Run(user::UserCommand(), {"create", "alice"}), 1);
  EXPECT_TRUE(Prompts().empty());
  EXPECT_TRUE(factory().madeFor.empty());
  EXPECT_EQ(ui().failures,
            List(2, "No UAA target set. Login to a UAA using the 'zorvit uaa login' command"));
}

// Deleting a client the fake does not hold fails, yet the SCIM client was already made from the
// target URL, token type and token. A factory error then surfaces verbatim as the failure.
TEST_F(UaaCommandsTest, TheScimClientUsesTheCurrentTargetAndToken) {
  EXPECT_EQ(Run(client::ClientCommand(), {"delete", "app"}), 1);
  EXPECT_EQ(factory().madeFor, List{"https://uaa.example.com bearer token-1"});

  factory().error = "open /no/ca.pem: no such file or directory";
  EXPECT_EQ(Run(user::UserCommand(), {"get", "alice"}), 1);
  EXPECT_EQ(ui().failures.back(), "open /no/ca.pem: no such file or directory");
}

// "openid, uaa.user" becomes two scopes without the space, space-separated redirect URIs become
// two entries, and "+7" is taken as 7.
TEST_F(UaaCommandsTest, ClientCreateSendsTheFlagsAsFields) {
  EXPECT_EQ(Run(client::ClientCommand(),
                {"create",
                 "app",
                 "--name",
                 "My app",
                 "--scope",
                 "openid, uaa.user",
                 "--authorized_grant_types",
                 "client_credentials,password",
                 "--authorities",
                 "uaa.none",
                 "--access_token_validity",
                 "600",
                 "--refresh_token_validity",
                 "+7",
                 "--redirect_uri",
                 "https://a/cb https://b/cb",
                 "--autoapprove",
                 "openid",
                 "--signup_redirect_url",
                 "https://a/signup"},
                {"s3cret", "s3cret"}),
            0);
  EXPECT_EQ(Prompts(), (List{"Client Secret", "Verify Client Secret"}));
  ASSERT_EQ(server().clientsWritten.size(), 1u);
  const Client& sent = server().clientsWritten[0];
  EXPECT_EQ(sent.ID, "app");
  EXPECT_EQ(sent.Secret, "s3cret");
  EXPECT_EQ(sent.Name, "My app");
  EXPECT_EQ(sent.Scopes, (List{"openid", "uaa.user"}));
  EXPECT_EQ(sent.GrantTypes, (List{"client_credentials", "password"}));
  EXPECT_EQ(sent.Authorities, List{"uaa.none"});
  EXPECT_EQ(sent.AccessTokenTimeout, 600);
  EXPECT_EQ(sent.RefreshTokenTimeout, 7);
  EXPECT_EQ(sent.RedirectURI, (List{"https://a/cb", "https://b/cb"}));
  EXPECT_EQ(sent.AutoApprove, List{"openid"});
  EXPECT_EQ(sent.SignupRedirect, "https://a/signup");
  EXPECT_EQ(ui().Output(), "Registering client app on service instance uaa-one\nOK\n");
}

// The secret is asked for before the validity is checked, so both prompts happen and then the run
// fails with no server call.
TEST_F(UaaCommandsTest, ClientCreateWithAWordAsValidityAsksTheSecretThenRegistersNothing) {
  EXPECT_EQ(Run(client::ClientCommand(), {"create", "app", "--refresh_token_validity", "long"},
                {"s", "s"}),
            1);
  EXPECT_EQ(Prompts(), (List{"Client Secret", "Verify Client Secret"}));
  EXPECT_EQ(ui().failures, List{"Invalid value. \"long\" is not a whole number"});
  EXPECT_TRUE(server().calls.empty());
}

// Each case starts from `stored`. Access validity "0" leaves 600 in place while refresh 30
// replaces 900. " , " yields two empty scopes and "a b" two authorities. No case prompts for a
// secret.
TEST_F(UaaCommandsTest, ClientUpdateSendsBackWhatItReadChangedOnlyByTheFlagsGiven) {
  Client stored;
  stored.ID = "app";
  stored.Name = "Old";
  stored.Scopes = {"openid"};
  stored.ResourceIDs = {"none"};
  stored.GrantTypes = {"password"};
  stored.AutoApprove = {"true"};
  stored.AccessTokenTimeout = 600;
  stored.RefreshTokenTimeout = 900;
  stored.Action = "none";
  server().clients["app"] = stored;
  struct Case {
    List flags;
    Client sent;
  } cases[] = {
      {{"--name", "New"},
       [&] {
         Client c = stored;
         c.Name = "New";
         return c;
       }()},
      {{"--access_token_validity", "0", "--refresh_token_validity", "30"},
       [&] {
         Client c = stored;
         c.RefreshTokenTimeout = 30;
         return c;
       }()},
      {{"--scope", " , ", "--authorities", "a b"},
       [&] {
         Client c = stored;
         c.Scopes = {"", ""};
         c.Authorities = {"a", "b"};
         return c;
       }()},
  };
  for (const Case& c : cases) {
    server().clientsWritten.clear();
    List words{"update", "app"};
    words.insert(words.end(), c.flags.begin(), c.flags.end());
    EXPECT_EQ(Run(client::ClientCommand(), words), 0);
    ASSERT_EQ(server().clientsWritten.size(), 1u);
    // Compared through ToJson, so only fields ToJson writes are checked.
    EXPECT_EQ(zorvit::uaa::ToJson(server().clientsWritten[0]), zorvit::uaa::ToJson(c.sent));
  }
  EXPECT_TRUE(Prompts().empty());
}

// Update reads the client first; when the client is missing, only GetClient is called and nothing
// is written.
TEST_F(UaaCommandsTest, ClientUpdateOfAMissingClientWritesNothing) {
  EXPECT_EQ(Run(client::ClientCommand(), {"update", "ghost", "--name", "x"}), 1);
  EXPECT_EQ(server().calls, List{"GetClient ghost"});
  EXPECT_EQ(ui().Output(),
            "Checking if client ghost exists on service instance uaa-one\n"
            "FAILED\n"
            "Client ghost not found.\n");
}

// The client exists, so create reaches the write and gets writeError back. Deleting the existing
// client is expected to fail with the same text.
TEST_F(UaaCommandsTest, ScimErrorsAreReportedUnchanged) {
  server().clients["app"].ID = "app";
  server().writeError = "Invalid status response: 409. Client already exists: app";
  EXPECT_EQ(Run(client::ClientCommand(), {"create", "app", "-s", "x"}), 1);
  EXPECT_EQ(ui().failures.back(), "Invalid status response: 409. Client already exists: app");
  EXPECT_EQ(Run(client::ClientCommand(), {"delete", "app"}), 1);
  EXPECT_EQ(ui().failures.back(), "Invalid status response: 409. Client already exists: app");
}

// Alice has no -p and is prompted; bob gives -p, so the two prompts come only from alice's run.
// The JSON holds only what flags set: empty id, meta and name objects, emails split at the comma,
// phones at the space.
TEST_F(UaaCommandsTest, UserCreateFillsNameAndValuesOnlyFromFlags) {
  EXPECT_EQ(
      Run(user::UserCommand(), {"create", "alice", "--emails", "a@x.org,b@x.org"}, {"pw", "pw"}),
      0);
  EXPECT_EQ(Run(user::UserCommand(),
                {"create", "bob", "-p", "pw2", "--family_name", "Smith", "--phones", "1 2"}),
            0);
  EXPECT_EQ(Prompts(), (List{"Password", "Verify Password"}));
  ASSERT_EQ(server().usersWritten.size(), 2u);
  EXPECT_EQ(json::Encode(zorvit::uaa::ToJson(server().usersWritten[0])),
            R"({"id":"","meta":{},"userName":"alice","password":"pw","name":{},)"
            R"("emails":[{"value":"a@x.org"},{"value":"b@x.org"}]})");
  EXPECT_EQ(json::Encode(zorvit::uaa::ToJson(server().usersWritten[1])),
            R"({"id":"","meta":{},"userName":"bob","password":"pw2",)"
            R"("name":{"familyName":"Smith"},"phoneNumbers":[{"value":"1"},{"value":"2"}]})");
  EXPECT_EQ(ui().Output(),
            "Creating user alice on service instance uaa-one\nOK\n"
            "Creating user bob on service instance uaa-one\nOK\n");
}

// Everything read is sent back, including ID, Meta.Version 5, emails, the one empty group and
// Active; only the family name changes. A blank line separates the check's OK from the update.
TEST_F(UaaCommandsTest, UserUpdateKeepsWhatNoFlagChanges) {
  User stored;
  stored.ID = "u-1";
  stored.Meta.Version = 5;
  stored.UserName = "alice";
  stored.Name = {"Alice", "Old"};
  stored.Emails = {{"a@x.org", true}};
  stored.Groups = {""};
  stored.Active = true;
  server().users["alice"] = stored;
  EXPECT_EQ(Run(user::UserCommand(), {"update", "alice", "--family_name", "New"}), 0);
  User expected = stored;
  expected.Name.FamilyName = "New";
  ASSERT_EQ(server().usersWritten.size(), 1u);
  EXPECT_EQ(zorvit::uaa::ToJson(server().usersWritten[0]), zorvit::uaa::ToJson(expected));
  EXPECT_EQ(server().usersWritten[0].Meta.Version, 5);
  EXPECT_EQ(ui().Output(),
            "Checking if user alice exists on service instance uaa-one\nOK\n\n"
            "Updating user alice on service instance uaa-one\nOK\n");
}

// Delete looks alice up by user name and deletes by ID u-1. Bob is not found, so only GetUser is
// called, and FAILED appears without a preceding "Deleting user bob" line.
TEST_F(UaaCommandsTest, UserDeleteLooksTheUserUpAndDeletesById) {
  server().users["alice"].ID = "u-1";
  server().users["alice"].UserName = "alice";
  EXPECT_EQ(Run(user::UserCommand(), {"delete", "alice"}), 0);
  EXPECT_EQ(Run(user::UserCommand(), {"delete", "bob"}), 1);
  EXPECT_EQ(server().calls, (List{"GetUser alice", "DeleteUser u-1", "GetUser bob"}));
  EXPECT_EQ(ui().Output(),
            "Deleting user alice on service instance uaa-one\nOK\n"
            "FAILED\nUser bob not found.\n");
}

}  // namespace
}  // namespace zorvit::commands::uaa
