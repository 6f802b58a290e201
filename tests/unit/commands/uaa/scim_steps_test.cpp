/*
 * Tests the helpers the uaa commands share: splitting a list value, reading a whole number or
 * failing through the UI, printing JSON, and completion that names a missing argument before
 * offering flags. The fixture puts a FakeUI into global::UI while each test runs, so the output
 * and the failures the helpers report are read back from it.
 */
#include "commands/uaa/scim_steps.h"

#include <gtest/gtest.h>

#include "base/process_value.h"
#include "cli/flag_parser.h"
#include "fakes/fake_ui.h"

namespace zorvit::commands::uaa {
namespace {

using List = std::vector<std::string>;

// Commas, spaces, tabs, newlines, carriage returns and form feeds separate words, and a run of
// them counts as one separator. A run at either end yields an empty word: ",a" gives "" and "a",
// and " , " gives two empty words. An empty value gives no words at all.
TEST(SplitListTest, SplitsAtRunsOfCommasAndWhiteSpace) {
  struct Case {
    const char* value;
    List list;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a,b", {"a", "b"}},
      {"a, b", {"a", "b"}},
      {"a ,\t,\n\r\fb", {"a", "b"}},
      {"uaa.admin scim.read", {"uaa.admin", "scim.read"}},
      {",a", {"", "a"}},
      {"a, ", {"a", ""}},
      {" , ", {"", ""}},
      {",", {"", ""}},
      {"a;b|c", {"a;b|c"}},
      {"a\vb", {"a\vb"}},  // a vertical tab separates nothing
  };
  // The value is printed in quotes so that cases differing only in white space can be told apart.
  for (const Case& c : cases) EXPECT_EQ(SplitList(c.value), c.list) << '"' << c.value << '"';
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() : ui_(global::UI, std::make_unique<zorvit::fakes::FakeUI>()) {}
  // The cast holds only because the constructor installed a FakeUI; anything that puts another UI
  // into global::UI during a test would break it.
  zorvit::fakes::FakeUI& ui() { return static_cast<zorvit::fakes::FakeUI&>(*global::UI); }

 private:
  base::ScopedReplace<terminal::UI> ui_;
};

using ReadNumberTest = UiTest;

// A leading "+" or "-" and leading zeros are accepted, and the whole int64 range reads exactly. An
// empty value reads as 0 without any failure.
TEST_F(ReadNumberTest, ReadsDecimalWholeNumbers) {
  struct Case {
    const char* value;
    std::int64_t number;
  } cases[] = {
      {"", 0},
      {"0", 0},
      {"3600", 3600},
      {"+5", 5},
      {"-5", -5},
      {"007", 7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadNumber(c.value), c.number) << c.value;
  // None of the cases reported a failure through the UI.
  EXPECT_TRUE(ui().failures.empty());
}

// Anything else reports its failure through the UI and throws QuietExit, including white space on
// either side, hex, a fraction, a lone sign and a doubled sign. A number just past either int64
// limit is reported as out of range instead of as no whole number.
TEST_F(ReadNumberTest, FailsOnAnythingElse) {
  struct Case {
    const char* value;
    const char* failure;
  } cases[] = {
      {"ten", "Invalid value. \"ten\" is not a whole number"},
      {"1h", "Invalid value. \"1h\" is not a whole number"},
      {" 5", "Invalid value. \" 5\" is not a whole number"},
      {"5 ", "Invalid value. \"5 \" is not a whole number"},
      {"0x10", "Invalid value. \"0x10\" is not a whole number"},
      {"1.5", "Invalid value. \"1.5\" is not a whole number"},
      {"-", "Invalid value. \"-\" is not a whole number"},
      {"+-5", "Invalid value. \"+-5\" is not a whole number"},
      {"--5", "Invalid value. \"--5\" is not a whole number"},
      {"9223372036854775808", "Invalid value. \"9223372036854775808\" is out of range"},
      {"-9223372036854775809", "Invalid value. \"-9223372036854775809\" is out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(ReadNumber(c.value), base::QuietExit) << c.value;
    // Failures pile up across cases, so back() is the current case's failure. The ASSERT stops the
    // loop before back() is read from an empty vector.
    ASSERT_FALSE(ui().failures.empty());
    EXPECT_EQ(ui().failures.back(), c.failure);
  }
}

using SayJsonTest = UiTest;

TEST_F(SayJsonTest, IndentsByOneSpaceInTheRecordsKeyOrder) {
  zorvit::uaa::Client client;
  client.ID = "app";
  client.Name = "An <app> & co";
  client.Scopes = {"openid", "uaa.user"};
  client.GrantTypes = {"client_credentials"};
  client.AccessTokenTimeout = 3600;
  SayJson(zorvit::uaa::ToJson(client));
  EXPECT_EQ(ui().Output(),
            "{\n"
            " \"client_id\": \"app\",\n"
            " \"name\": \"An \\u003capp\\u003e \\u0026 co\",\n"
            " \"scope\": [\n"
            "  \"openid\",\n"
            "  \"uaa.user\"\n"
            " ],\n"
            " \"authorized_grant_types\": [\n"
            "  \"client_credentials\"\n"
            " ],\n"
            " \"access_token_validity\": 3600\n"
            "}\n");
}

// A user's id, meta and name are written even when unset, as "" and {}, while a client's unset
// fields are left out.
TEST_F(SayJsonTest, WritesAUsersIdMetaAndNameAlways) {
  zorvit::uaa::User user;
  user.UserName = "alice";
  user.Emails = {{.Value = "a@example.com"}};
  SayJson(zorvit::uaa::ToJson(user));
  EXPECT_EQ(ui().Output(),
            "{\n"
            " \"id\": \"\",\n"
            " \"meta\": {},\n"
            " \"userName\": \"alice\",\n"
            " \"name\": {},\n"
            " \"emails\": [\n"
            "  {\n"
            "   \"value\": \"a@example.com\"\n"
            "  }\n"
            " ]\n"
            "}\n");
}

// An absent list prints null and an empty one prints [], so an answer that held no list stays
// apart from an empty list.
TEST_F(SayJsonTest, ListsAnArrayOrNullWhenTheAnswerHeldNone) {
  using Clients = std::optional<std::vector<zorvit::uaa::Client>>;
  SayJson(ListJson(Clients()));
  SayJson(ListJson(Clients(std::vector<zorvit::uaa::Client>{})));
  std::vector<zorvit::uaa::Client> two(2);
  two[0].ID = "a";
  two[1].ID = "b";
  SayJson(ListJson(Clients(two)));
  EXPECT_EQ(ui().Output(),
            "null\n"
            "[]\n"
            "[\n"
            " {\n"
            "  \"client_id\": \"a\"\n"
            " },\n"
            " {\n"
            "  \"client_id\": \"b\"\n"
            " }\n"
            "]\n");
}

using CompletionTest = UiTest;

// While the argument is missing, even with flags typed, the output asks for it by name followed by
// "_". Once it is typed, each unused flag is offered under all its names ("secret, s" gives
// --secret and -s). A flag used under its short name drops all of its names, and a command with no
// flags prints nothing.
TEST_F(CompletionTest, NamesTheArgumentUntilItIsTypedThenOffersFlags) {
  std::vector<cli::Flag> flags = {cli::TextFlag("name", ""), cli::TextFlag("secret, s", "")};
  struct Case {
    std::vector<cli::Flag> flags;
    List words;
    std::string output;
  } cases[] = {
      {flags, {}, "Enter: CLIENT_ID\n_\n"},
      {flags, {"--name", "x"}, "Enter: CLIENT_ID\n_\n"},
      {flags, {"app"}, "--name\n--secret\n-s\n"},
      {flags, {"-s", "x", "app"}, "--name\n"},
      {{}, {"app"}, ""},
  };
  for (const Case& c : cases) {
    // One UI serves every case, so clearing it keeps each case's Output to its own lines.
    ui().saidPlain.clear();
    cli::ParsedFlags parsed = cli::ParseFlags(c.flags, c.words);
    cli::App app;
    cli::Context context(app, parsed.flags, parsed.args, nullptr, true);
    cli::Command command;
    command.flags = c.flags;
    context.SetCommand(&command);
    ArgumentThenFlags("CLIENT_ID")(context);
    EXPECT_EQ(ui().Output(), c.output) << ::testing::PrintToString(c.words);
  }
}

}  // namespace
}  // namespace zorvit::commands::uaa
