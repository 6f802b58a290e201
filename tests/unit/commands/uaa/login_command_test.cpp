/*
 * Tests `uaa login` against fakes for the UI, the target store, the UAA helper, the info client
 * factory and the token issuer factory, each swapped into its global slot for the life of the
 * fixture. The fakes report what they do into one shared Log, which tags every event with the
 * number of prompts asked so far. Tests can therefore check both the order of the steps and where
 * each prompt falls among them. The login helper parses words into flags and arguments, then runs
 * the command's before step and action, or only its completion. failedLogin expects the UI to
 * abort the run and returns the last failure text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/flag_parser.h"
#include "commands/helpers/uaa.h"
#include "commands/uaa/subcommands.h"
#include "fakes/fake_info_client.h"
#include "fakes/fake_targets.h"
#include "fakes/fake_token_issuer.h"
#include "fakes/fake_uaa_helper.h"
#include "fakes/fake_ui.h"
#include "global/global.h"
#include "uaa/info.h"
#include "uaa/token_issuer.h"

namespace zorvit::commands::uaa {
namespace {

namespace lib = zorvit::uaa;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the fakes saw, in order, each with the number of prompts asked before it.
struct Log {
  // Events in the order the fakes reported them; tests compare whole lists, so a test that runs
  // several logins clears this first.
  std::vector<std::string> events;
  fakes::FakeUI* ui = nullptr;
  // Reads ui->prompts at the moment of the event, so ui must be set (SetUp does so) before any
  // fake reports; an issuer event that follows the secret prompt reads "(after 1 prompts)".
  void add(std::string event) {
    events.push_back(event + " (after " + std::to_string(ui->prompts.size()) + " prompts)");
  }
};

// Owns the fakes through ScopedReplace slots and keeps raw pointers to them for arranging inputs
// and checking results.
class LoginCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto ui = std::make_unique<fakes::FakeUI>();
    // The raw pointer is taken before the unique_ptr is moved into its slot; the fake then lives
    // in the slot, so ui_ stays valid until slots_ is destroyed.
    ui_ = log_.ui = ui.get();
    auto targets = std::make_unique<fakes::FakeTargets>();
    targets_ = targets.get();
    auto helper = std::make_unique<fakes::FakeUaaHelper>();
    helper_ = helper.get();
    // Found in a list cached by an earlier version: its URL is a v2 path.
    helper_->instance = {cf::Item{"uaa-one", "i1", "/v2/service_instances/i1"},
                         json::Json{{"uri", "https://uaa.example.com"}}};
    // Starts with no admin secret in the helper; the tests then expect the client secret to come
    // from a flag or a prompt.
    helper_->adminSecret.reset();
    // All three fakes feed the same log, so their events interleave in the order the command calls
    // them.
    helper_->onEvent = [this](const std::string& event) { log_.add(event); };
    auto info = std::make_unique<fakes::FakeInfoClientFactory>();
    info_ = info.get();
    info_->onEvent = [this](const std::string& event) { log_.add(event); };
    auto issuer = std::make_unique<fakes::FakeTokenIssuerFactory>();
    issuer_ = issuer.get();
    // Default grant answer for a successful login; the stored token's Access value "access"
    // checked later comes from here.
    issuer_->answer = lib::TokenResponse{"bearer", "access", "refresh"};
    issuer_->onEvent = [this](const std::string& event) { log_.add(event); };
    // Only here are the fakes installed in the globals; each ScopedReplace puts back the previous
    // object when slots_ is destroyed at teardown.
    slots_.ui.emplace(global::UI, std::move(ui));
    slots_.targets.emplace(uaac::Targets, std::move(targets));
    slots_.helper.emplace(helpers::Uaa, std::move(helper));
    slots_.info.emplace(lib::InfoClientFactory, std::move(info));
    slots_.issuer.emplace(lib::TokenIssuerFactory, std::move(issuer));
  }

  // Runs `uaa login` with `words` as the parser would: flags first, then
  // the before step and the action. Gives the before step's error, if any.
  cli::StepResult login(std::vector<std::string> words, bool completion = false) {
    // A fresh command on each run, so flag values from an earlier login in the same test do not
    // carry over.
    command_ = LoginCommand();
    cli::ParsedFlags parsed = cli::ParseFlags(command_.flags, cli::RearrangeLeafWords(words));
    // The streamed failure text is only evaluated when the expectation fails, that is when
    // parsed.failure holds a value.
    EXPECT_FALSE(parsed.failure) << *parsed.failure;
    context_.emplace(app_, parsed.flags, parsed.args, nullptr, completion);
    context_->SetCommand(&command_);
    // In completion mode only the completion callback runs and the result is always Continue, so
    // completion tests check the printed output instead.
    if (completion) {
      command_.completion(*context_);
      return cli::Continue();
    }
    // A failing before step, such as a wrong argument count, is returned without running the
    // action; that is why TakesTwoOrThreeArguments sees no fake events.
    if (cli::StepResult before = command_.before(*context_); !before.ok()) return before;
    return command_.action(*context_);
  }

  // Runs a login that is expected to end through UI Failed; gives its message.
  std::string failedLogin(std::vector<std::string> words) {
    // The fake UI's failure ends the run by throwing QuietExit, so login never returns normally
    // here; the message is the last recorded failure, or empty if none was recorded.
    EXPECT_THROW(login(std::move(words)), base::QuietExit);
    return ui_->failures.empty() ? "" : ui_->failures.back();
  }

  Log log_;
  fakes::FakeUI* ui_ = nullptr;
  fakes::FakeTargets* targets_ = nullptr;
  fakes::FakeUaaHelper* helper_ = nullptr;
  fakes::FakeInfoClientFactory* info_ = nullptr;
  fakes::FakeTokenIssuerFactory* issuer_ = nullptr;

 private:
  // Each replacement sits in an optional so it can be made in SetUp, after its fake exists,
  // instead of in the fixture's constructor.
  struct Slots {
    std::optional<base::ScopedReplace<terminal::UI>> ui;
    std::optional<base::ScopedReplace<uaac::TargetsInterface>> targets;
    std::optional<base::ScopedReplace<helpers::UaaInterface>> helper;
    std::optional<base::ScopedReplace<lib::InfoClientFactoryInterface>> info;
    std::optional<base::ScopedReplace<lib::TokenIssuerFactoryInterface>> issuer;
  } slots_;
  cli::App app_;
  cli::Command command_;
  // An optional so each login can emplace a new Context; it is built over app_ and command_, which
  // are declared before it.
  std::optional<cli::Context> context_;
};

// Zero, one and four words are all refused by the before step with status 1, and no fake is
// reached.
TEST_F(LoginCommandTest, TakesTwoOrThreeArguments) {
  for (std::vector<std::string> words :
       {std::vector<std::string>{}, {"uaa-one"}, {"uaa-one", "admin", "bob", "extra"}}) {
    cli::StepResult error = login(words);
    ASSERT_FALSE(error.ok());
    EXPECT_EQ(error.error().message, "Incorrect Usage");
    EXPECT_EQ(error.error().status, 1);
  }
  EXPECT_THAT(log_.events, IsEmpty());
}

// The probe of the instance's URL runs before the secret is asked, so a bad instance or server
// costs no prompt; --skip-ssl-validation and --ca-cert reach the info client, the issuer and the
// stored login alike.
TEST_F(LoginCommandTest, ClientCredentialsAsksForTheSecretAfterTheProbe) {
  ui_->answers = {"s3cret"};
  EXPECT_TRUE(login({"uaa-one", "admin", "--skip-ssl-validation", "--ca-cert", "/ca.pem"}).ok());

  EXPECT_THAT(
      log_.events,
      ElementsAre("FetchInstance uaa-one (after 0 prompts)",
                  "info client https://uaa.example.com skip=true ca=/ca.pem (after 0 prompts)",
                  "probe (after 0 prompts)",
                  "issuer https://uaa.example.com admin secret=s3cret skip=true ca=/ca.pem "
                  "(after 1 prompts)",
                  "client credentials grant [] (after 1 prompts)"));
  EXPECT_THAT(ui_->PromptTexts(), ElementsAre("Client Secret"));
  EXPECT_EQ(ui_->prompts[0].kind, fakes::FakeUI::Kind::kPassword);
  // On success the target is made current and then printed, in that order.
  EXPECT_THAT(targets_->calls, ElementsAre("SetCurrent https://uaa.example.com", "PrintCurrent"));
  const fakes::FakeTargets::Login& stored = targets_->logins.at(0);
  // The instance's v3 path, made from its GUID.
  EXPECT_EQ(stored.cfInstanceURL, "/v3/service_instances/i1");
  EXPECT_TRUE(stored.skipSslVerify);
  EXPECT_EQ(stored.caCertFile, "/ca.pem");
  EXPECT_EQ(stored.tr.Access, "access");
}

// Naming a user adds a second password prompt after the secret, and the grant becomes a password
// grant carrying user and password.
TEST_F(LoginCommandTest, PasswordGrantAsksForTheSecretThenThePassword) {
  ui_->answers = {"s3cret", "pa55"};
  EXPECT_TRUE(login({"uaa-one", "app", "bob"}).ok());
  EXPECT_THAT(ui_->PromptTexts(), ElementsAre("Client Secret", "User Password"));
  EXPECT_EQ(ui_->prompts[1].kind, fakes::FakeUI::Kind::kPassword);
  EXPECT_EQ(log_.events.back(), "password grant bob pa55 [] (after 2 prompts)");
  EXPECT_THAT(targets_->calls, ElementsAre("SetCurrent https://uaa.example.com", "PrintCurrent"));
}

// -s and -p supply both values, so nothing is asked and the grant is logged after 0 prompts.
TEST_F(LoginCommandTest, FlagsSpareThePrompts) {
  EXPECT_TRUE(login({"uaa-one", "app", "bob", "-s", "s3cret", "-p", "pa55"}).ok());
  EXPECT_THAT(ui_->prompts, IsEmpty());
  EXPECT_EQ(log_.events.back(), "password grant bob pa55 [] (after 0 prompts)");
}

// The fake prints scopes joined by "|" in brackets: "a, b" keeps the leading space of " b", "a,,b"
// keeps an empty scope between, and an empty flag yields no scopes rather than one empty scope.
TEST_F(LoginCommandTest, ScopesAreSplitAtEveryCommaAndNotTrimmed) {
  struct Case {
    std::string flag;
    std::string asked;
  } cases[] = {
      {"a,b", "[a|b]"}, {"a, b", "[a| b]"}, {"a,,b", "[a||b]"}, {"one", "[one]"}, {"", "[]"},
  };
  for (const Case& c : cases) {
    // Clearing the log each round makes back() the grant of this round's login.
    log_.events.clear();
    EXPECT_TRUE(login({"uaa-one", "admin", "--secret", "x", "--scope", c.flag}).ok());
    EXPECT_EQ(log_.events.back(), "client credentials grant " + c.asked + " (after 0 prompts)");
  }
}

// A probe error ends the login with the server's text before the secret is asked and before any
// target is stored.
TEST_F(LoginCommandTest, AFailedProbeStopsBeforeAnyPrompt) {
  info_->serverError = base::Error{"Invalid status response: 404"};
  ui_->answers = {"s3cret"};
  EXPECT_EQ(failedLogin({"uaa-one", "admin"}), "Invalid status response: 404");
  EXPECT_THAT(ui_->prompts, IsEmpty());
  EXPECT_THAT(targets_->calls, IsEmpty());
}

// Each case resets the fakes and then arranges its one failure; every case ends through the UI
// failure with the given text and leaves the target store untouched.
TEST_F(LoginCommandTest, FailuresEndTheLoginWithTheirTextAndStoreNothing) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::string failure;
  } cases[] = {
      {"unknown instance", [] {}, "Zorvit UAA service instance nope not found"},
      {"unreadable CA file for the probe",
       [this] { info_->newError = "open /ca.pem: no such file or directory"; },
       "open /ca.pem: no such file or directory"},
      {"unreadable CA file for the issuer",
       [this] { issuer_->newError = "open /ca.pem: no such file or directory"; },
       "open /ca.pem: no such file or directory"},
      {"refused grant", [this] { issuer_->answer = base::Error{"Invalid status response: 401"}; },
       "Invalid status response: 401"},
  };
  for (const Case& c : cases) {
    info_->newError.reset();
    issuer_->newError.reset();
    // Overwrites any answer a previous case set, so the refused grant does not leak into later
    // cases.
    issuer_->answer = lib::TokenResponse{};
    c.arrange();
    // Only the first case names an instance the helper does not know; "nope" then appears in its
    // expected failure.
    std::string instance = c.name == "unknown instance" ? "nope" : "uaa-one";
    EXPECT_EQ(failedLogin({instance, "admin", "-s", "x"}), c.failure) << c.name;
    EXPECT_THAT(targets_->calls, IsEmpty()) << c.name;
  }
}

// Missing credentials, an empty object, and a "uri" that is empty, a number or null all give the
// same failure, before any prompt and before anything is stored.
TEST_F(LoginCommandTest, CredentialsWithoutAURIStopTheLogin) {
  for (std::optional<json::Json> credentials :
       {std::optional<json::Json>{}, std::optional<json::Json>{json::Json::object()},
        std::optional<json::Json>{json::Json{{"uri", ""}}},
        std::optional<json::Json>{json::Json{{"uri", 7}}},
        std::optional<json::Json>{json::Json{{"uri", nullptr}}}}) {
    helper_->instance.credentials = credentials;
    EXPECT_EQ(failedLogin({"uaa-one", "admin", "-s", "x"}),
              "Zorvit UAA service instance uaa-one has no \"uri\" in its credentials");
  }
  EXPECT_THAT(ui_->prompts, IsEmpty());
  EXPECT_THAT(targets_->calls, IsEmpty());
}

// The typed secret and password reach the grant, as earlier tests show, but never appear in the UI
// output.
TEST_F(LoginCommandTest, NeverShowsTheSecretOrPassword) {
  ui_->answers = {"s3cret", "pa55"};
  EXPECT_TRUE(login({"uaa-one", "app", "bob"}).ok());
  EXPECT_THAT(ui_->Output(), ::testing::Not(::testing::HasSubstr("s3cret")));
  EXPECT_THAT(ui_->Output(), ::testing::Not(::testing::HasSubstr("pa55")));
}

// After the instance a CLIENT_ID hint is printed; after the client come a USERNAME placeholder and
// every flag. A flag already given drops out together with its alias, and with --sso neither
// USERNAME nor --sso is offered. No fake is called.
TEST_F(LoginCommandTest, CompletionOffersTheClientAndUserPlaceholdersThenTheFlags) {
  struct Case {
    std::vector<std::string> words;
    std::string printed;
  } cases[] = {
      {{"uaa-one"}, "Enter: CLIENT_ID\n_\n"},
      {{"uaa-one", "admin"},
       "[USERNAME]\n--ca-cert\n--skip-ssl-validation\n--secret\n-s\n--scope\n--password\n-p\n"
       "--sso\n--passcode\n"},
      {{"uaa-one", "admin", "bob", "-s", "x"},
       "--ca-cert\n--skip-ssl-validation\n--scope\n--password\n-p\n--sso\n--passcode\n"},
      // A passcode log-in names no user.
      {{"uaa-one", "cf", "--sso"},
       "--ca-cert\n--skip-ssl-validation\n--secret\n-s\n--scope\n--password\n-p\n--passcode\n"},
  };
  for (const Case& c : cases) {
    ui_->said.clear();
    // Both recorded outputs are emptied, so each case's Output() holds only its own completion.
    ui_->saidPlain.clear();
    EXPECT_TRUE(login(c.words, /*completion=*/true).ok());
    EXPECT_EQ(ui_->Output(), c.printed);
  }
  EXPECT_THAT(log_.events, IsEmpty());
}

// A prompt text a server may offer; tests expect it to be asked unchanged.
const std::string kServersQuestion =
    "Temporary Authentication Code ( Get one at https://login.example.com/passcode )";

// --sso or --passcode together with a user name, or --sso with no client, are refused as Incorrect
// Usage before any fake is reached.
TEST_F(LoginCommandTest, APasscodeLogInNamesNoUser) {
  for (std::vector<std::string> words : {std::vector<std::string>{"uaa-one", "cf", "bob", "--sso"},
                                         {"uaa-one", "cf", "bob", "--passcode", "c0de"},
                                         {"uaa-one", "--sso"}}) {
    cli::StepResult error = login(words);
    ASSERT_FALSE(error.ok()) << base::Join(words, " ");
    EXPECT_EQ(error.error().message, "Incorrect Usage");
  }
  EXPECT_THAT(log_.events, IsEmpty());
}

// With --sso and no --passcode, the probe also fetches the server's passcode prompt. The secret is
// asked first, then the code with the server's text, or with one built from the UAA URL followed
// by "/passcode" when none is offered.
TEST_F(LoginCommandTest, APasscodeIsAskedWithTheServersQuestionAfterTheSecret) {
  struct Case {
    std::string name;
    std::optional<std::string> offered;
    std::string asked;
  } cases[] = {
      {"the server's own prompt", kServersQuestion, kServersQuestion},
      // A server without an external identity provider offers no prompt.
      {"no prompt offered", std::nullopt,
       "Temporary Authentication Code ( Get one at https://uaa.example.com/passcode )"},
  };
  for (const Case& c : cases) {
    log_.events.clear();
    ui_->prompts.clear();
    targets_->calls.clear();
    info_->passcodePrompt = c.offered;
    ui_->answers = {"", "c0de"};  // a public client's empty secret
    EXPECT_TRUE(login({"uaa-one", "cf", "--sso", "--scope", "openid"}).ok()) << c.name;
    EXPECT_THAT(log_.events,
                ElementsAre("FetchInstance uaa-one (after 0 prompts)",
                            "info client https://uaa.example.com skip=false ca= (after 0 prompts)",
                            "probe for the passcode prompt (after 0 prompts)",
                            "issuer https://uaa.example.com cf secret= skip=false ca= "
                            "(after 1 prompts)",
                            "passcode grant c0de [openid] (after 2 prompts)"))
        << c.name;
    EXPECT_THAT(ui_->PromptTexts(), ElementsAre("Client Secret", c.asked)) << c.name;
    EXPECT_EQ(ui_->prompts[1].kind, fakes::FakeUI::Kind::kPassword) << c.name;
    EXPECT_THAT(targets_->calls, ElementsAre("SetCurrent https://uaa.example.com", "PrintCurrent"))
        << c.name;
  }
}

// --passcode on its own acts as --sso; with the secret and the code both from flags, nothing is
// asked and the probe does not fetch the prompt.
TEST_F(LoginCommandTest, ThePasscodeFlagSparesTheQuestionAndImpliesSso) {
  for (std::vector<std::string> words :
       {std::vector<std::string>{"uaa-one", "cf", "-s", "s3cret", "--passcode", "c0de"},
        {"uaa-one", "cf", "--sso", "--passcode=c0de", "-s", "s3cret"}}) {
    log_.events.clear();
    EXPECT_TRUE(login(words).ok()) << base::Join(words, " ");
    EXPECT_THAT(ui_->prompts, IsEmpty());
    // A plain probe: no question needs the server's words.
    EXPECT_EQ(log_.events.at(2), "probe (after 0 prompts)");
    EXPECT_EQ(log_.events.back(), "passcode grant c0de [] (after 0 prompts)");
  }
}

// The cases fail at different points: no answer to the passcode question fails before any grant, a
// refused code fails after exactly one grant, and a failing probe fails before any grant. None
// stores a target.
TEST_F(LoginCommandTest, AFailedPasscodeLogInStoresNothing) {
  struct Case {
    std::string name;
    std::function<void()> arrange;
    std::vector<std::string> words;
    std::string failure;
    std::vector<std::string> grants;
  } cases[] = {
      {"no answer to the question (no terminal)",
       [] {},
       {"uaa-one", "cf", "--sso", "-s", "x"},
       "A passcode is required: type it at the prompt on a terminal, or give --passcode",
       {}},
      {"a refused code",
       [this] { issuer_->answer = base::Error{"Invalid status response: 401. Invalid passcode"}; },
       {"uaa-one", "cf", "--passcode", "c0de", "-s", "x"},
       "Invalid status response: 401. Invalid passcode",
       {"passcode grant c0de []"}},
      {"a server that does not answer the question's probe",
       [this] { info_->serverError = base::Error{"Invalid status response: 503"}; },
       {"uaa-one", "cf", "--sso", "-s", "x"},
       "Invalid status response: 503",
       {}},
  };
  for (const Case& c : cases) {
    // Each case starts from a working server and issuer, with no answers queued and no prompts
    // recorded, before its own arrangement.
    info_->serverError = base::Ok();
    issuer_->answer = lib::TokenResponse{"bearer", "access", "refresh"};
    issuer_->grants.clear();
    ui_->answers.clear();
    ui_->prompts.clear();
    c.arrange();
    EXPECT_EQ(failedLogin(c.words), c.failure) << c.name;
    EXPECT_EQ(issuer_->grants, c.grants) << c.name;
    EXPECT_THAT(targets_->calls, IsEmpty()) << c.name;
  }
}

// Two logins in one test, one with a typed code and one with a flagged code; both codes reach the
// issuer, but neither appears in the output.
TEST_F(LoginCommandTest, NeverShowsThePasscode) {
  info_->passcodePrompt = kServersQuestion;
  ui_->answers = {"s3cret", "typed-c0de"};
  EXPECT_TRUE(login({"uaa-one", "cf", "--sso"}).ok());
  EXPECT_TRUE(login({"uaa-one", "cf", "--passcode", "flag-c0de", "-s", "x"}).ok());
  EXPECT_THAT(issuer_->grants,
              ElementsAre("passcode grant typed-c0de []", "passcode grant flag-c0de []"));
  EXPECT_THAT(ui_->Output(), ::testing::Not(::testing::HasSubstr("c0de")));
}

}  // namespace
}  // namespace zorvit::commands::uaa
