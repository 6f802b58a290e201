/*
 * Tests RunApp over a small tree: app "tool" with a leaf command aliased "l", a failing command, a
 * parent with one child, and a help command. MarkerHelp prints a marker naming the layout and
 * subject, so each case shows which help was chosen. Actions, completions and the not-found
 * handler append to log_, and output goes to out_. RunApp's return value is the exit status.
 */
#include "cli/parser.h"

#include <gtest/gtest.h>

#include "cli/context.h"
#include "cli/help.h"
#include "terminal/writer.h"

namespace zorvit::cli {
namespace {

// Names each layout and its subject, so a test sees which help was printed.
class MarkerHelp : public HelpPrinter {
 public:
  // The help name holds the whole path, for example "tool leaf", while the app name of the top
  // level is just "tool".
  std::string AppHelp(const App& level) const override { return "[app " + level.name + "]\n"; }
  std::string CommandHelp(const Command& command) const override {
    return "[command " + command.helpName + "]\n";
  }
  std::string SubcommandHelp(const App& level) const override {
    return "[subcommand " + level.helpName + "]\n";
  }
};

class ParserTest : public ::testing::Test {
 protected:
  ParserTest() {
    Command leaf;
    leaf.name = "leaf";
    leaf.shortName = "l";
    leaf.flags = {TextFlag("name, n", "")};
    // Logs the name flag and then the arguments in order, so the rearranging shows in log_.
    leaf.action = [this](Context& context) -> StepResult {
      log_ += "action " + context.String("name") + " [";
      for (const auto& arg : context.Args()) log_ += arg + ";";
      log_ += "]";
      return cli::Continue();
    };
    // The completion reads the flag through its alias "n".
    leaf.completion = [this](Context& context) { log_ += "complete " + context.String("n"); };

    Command failing;
    failing.name = "failing";
    failing.before = [](Context& context) -> StepResult {
      // A wrong argument count fails with status 4 and a message, before the action runs.
      if (context.NArg() != 1) return ExitError{"needs one argument", 4};
      return cli::Continue();
    };
    // An empty message gives status 7 with nothing printed.
    failing.action = [](Context&) -> StepResult { return ExitError{"", 7}; };

    Command child;
    child.name = "child";
    child.action = [this](Context& context) -> StepResult {
      // The parent level appears as an app whose name is the joined path "tool parent".
      log_ += "child " + context.parent()->app().name;
      return cli::Continue();
    };
    Command parent;
    parent.name = "parent";
    parent.subcommands = cli::CommandList(child);

    app_.name = "tool";
    app_.helpName = "tool";
    app_.version = "v1";
    // HelpCommand adds "help" with the alias "h", as the completion listing shows.
    app_.commands = {leaf, failing, parent, HelpCommand()};
    app_.flags = {HelpFlag(), VersionFlag()};
    app_.writer = &out_;
    app_.help = &help_;
    app_.commandNotFound = [this](Context& context, const std::string& word) -> StepResult {
      log_ += "not found " + word + " at " + context.app().name + " with " +
              std::to_string(context.NArg()) + " args";
      // Returning status 5 lets tests tell the handler apart from built-in failures.
      return ExitError{"", 5};
    };
  }

  int Run(std::vector<std::string> words) {
    // Both buffers are cleared so that each run is judged by its own output.
    out_.Clear();
    log_.clear();
    return RunApp(app_, words);
  }

  App app_;
  MarkerHelp help_;
  terminal::StringWriter out_;
  std::string log_;
};

TEST_F(ParserTest, HelpVersionAndListing) {
  struct Case {
    std::vector<std::string> words;
    std::string out;
  } cases[] = {
      {{}, "[app tool]\n"},
      {{"-h"}, "[app tool]\n"},
      {{"help"}, "[app tool]\n"},
      {{"help", "l"}, "[command tool leaf]\n"},
      {{"leaf", "--help"}, "[command tool leaf]\n"},
      {{"parent"}, "[subcommand tool parent]\n"},
      {{"parent", "-h"}, "[subcommand tool parent]\n"},
      {{"parent", "help"}, "[app tool parent]\n"},
      {{"parent", "help", "child"}, "[command tool parent child]\n"},
      {{"--version"}, "tool version v1\n"},
      {{"--generate-bash-completion"}, "leaf\nl\nfailing\nparent\nhelp\nh\n"},
      {{"parent", "--generate-bash-completion"}, "child\nhelp\nh\n"},
  };
  for (const Case& c : cases) {
    // Every help, version and listing path exits with 0.
    EXPECT_EQ(Run(c.words), 0);
    EXPECT_EQ(out_.text(), c.out);
  }
}

TEST_F(ParserTest, LeafRunsItsActionWithRearrangedWords) {
  // The words are rearranged to -n x b a, so name is x and the arguments are b then a.
  EXPECT_EQ(Run({"l", "a", "-n", "x", "b"}), 0);
  EXPECT_EQ(log_, "action x [b;a;]");
}

TEST_F(ParserTest, CompletionRunsOnlyTheCompletionStep) {
  EXPECT_EQ(Run({"leaf", "-n", "v", "--generate-bash-completion"}), 0);
  EXPECT_EQ(log_, "complete v");
  // With completion requested, "failing" runs neither its before step nor its action, so status
  // stays 0 and nothing prints.
  EXPECT_EQ(Run({"failing", "--generate-bash-completion"}), 0);
  EXPECT_EQ(out_.text(), "");
}

TEST_F(ParserTest, NothingIsOfferedForTheValueOfAFlag) {
  // A switch is added to show that a flag without a value does not block completion.
  app_.commands[0].flags.push_back(SwitchFlag("quiet", ""));
  struct Case {
    std::vector<std::string> words;
    std::string log;
  };
  const Case cases[] = {
      {{"leaf", "-n", "--generate-bash-completion"}, ""},
      {{"leaf", "a", "--name", "--generate-bash-completion"}, ""},
      {{"leaf", "--name=v", "--generate-bash-completion"}, "complete v"},
      {{"leaf", "--quiet", "--generate-bash-completion"}, "complete "},
      {{"leaf", "--", "--generate-bash-completion"}, "complete "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.words), 0);
    EXPECT_EQ(log_, c.log) << c.words[1];
  }
}

TEST_F(ParserTest, AFlagThatOffersValuesIsAskedForThemInsteadOfTheCommand) {
  Flag offering = TextFlag("kind, k", "");
  // A flag with a value completion is asked for values when it is the last word and still lacks
  // its value.
  offering.valueCompletion = [this](Context&) { log_ += "values"; };
  app_.commands[0].flags.push_back(offering);
  struct Case {
    std::vector<std::string> words;
    std::string log;
  };
  const Case cases[] = {
      {{"leaf", "-n", "x", "--kind", "--generate-bash-completion"}, "values"},
      {{"leaf", "-k", "--generate-bash-completion"}, "values"},
      {{"leaf", "--kind=a", "--generate-bash-completion"}, "complete "},
      {{"leaf", "-k", "a", "--generate-bash-completion"}, "complete "},
      {{"leaf", "--name", "--generate-bash-completion"}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.words), 0);
    EXPECT_EQ(log_, c.log) << c.words[1] << " " << c.words[2];
  }
}

TEST_F(ParserTest, UsageErrorsAreFailures) {
  // A usage error exits 1, prints the message, a blank line and the command help, and skips the
  // action.
  EXPECT_EQ(Run({"leaf", "-x"}), 1);
  EXPECT_EQ(out_.text(),
            "Incorrect Usage: flag provided but not defined: -x\n\n[command tool leaf]\n");
  EXPECT_EQ(log_, "");
  EXPECT_EQ(Run({"leaf", "-n", "a", "--name", "b"}), 1);
  EXPECT_EQ(out_.text(), "Cannot use two forms of the same flag: n name\n\n[command tool leaf]\n");
  EXPECT_EQ(Run({"parent", "-x"}), 1);
  // At a subcommand level the message reads "Incorrect Usage." with a period, not a colon.
  EXPECT_EQ(out_.text(),
            "Incorrect Usage. flag provided but not defined: -x\n\n[subcommand tool parent]\n");
}

TEST_F(ParserTest, StepErrorsDecideTheStatus) {
  EXPECT_EQ(Run({"failing"}), 4);
  // The before step's message is followed by the command help; the action's empty message prints
  // nothing.
  EXPECT_EQ(out_.text(), "needs one argument\n\n[command tool failing]\n");
  EXPECT_EQ(Run({"failing", "one"}), 7);
  EXPECT_EQ(out_.text(), "");
}

TEST_F(ParserTest, UnknownWordsGoToTheHandlerOfTheirLevel) {
  EXPECT_EQ(Run({"push", "a"}), 5);
  // The handler is called at the level where the unknown word appears, and the word counts among
  // the arguments: "push a" gives 2.
  EXPECT_EQ(log_, "not found push at tool with 2 args");
  EXPECT_EQ(Run({"parent", "push", "a", "b"}), 5);
  EXPECT_EQ(log_, "not found push at tool parent with 3 args");
  EXPECT_EQ(Run({"help", "push"}), 5);
  // Under help, only the topic word is passed on, so there is 1 argument.
  EXPECT_EQ(log_, "not found push at tool with 1 args");
}

TEST_F(ParserTest, WithoutHandlerAnUnknownTopicIsStatus3) {
  app_.commandNotFound = nullptr;
  // With no handler, an unknown help topic exits 3.
  EXPECT_EQ(Run({"help", "nothing"}), 3);
}

TEST_F(ParserTest, ParentLevelsSeeTheirParentContext) {
  EXPECT_EQ(Run({"parent", "child"}), 0);
  EXPECT_EQ(log_, "child tool parent");
}

TEST(HelpPiecesTest, FlagLines) {
  Flag secret = TextFlag("admin-secret, a", "The admin client `SECRET`");
  Flag count = NumberFlag("count", "The `count` of results to show", 100);
  Flag plain = TextFlag("access_token_validity", "Validity of the access token in seconds");
  Flag withDefault = TextFlag("region", "The `region`", "us \"west\"");
  // A backquoted word in the usage becomes the placeholder and loses its backquotes.
  EXPECT_EQ(FlagLine(TextFlag("u", "`Username`")), "-u Username\tUsername");
  EXPECT_EQ(FlagLine(secret), "--admin-secret SECRET, -a SECRET\tThe admin client SECRET");
  EXPECT_EQ(FlagLine(count), "--count count\tThe count of results to show (default: 100)");
  EXPECT_EQ(FlagLine(HelpFlag()), "--help, -h\tshow help");
  // Without a backquoted word the placeholder is "value"; a switch such as help has none.
  EXPECT_EQ(FlagLine(plain),
            "--access_token_validity value\tValidity of the access token in seconds");
  // A text default is shown quoted, with its inner quotes escaped.
  EXPECT_EQ(FlagLine(withDefault), "--region region\tThe region (default: \"us \\\"west\\\"\")");
}

TEST(HelpPiecesTest, AlignColumnsPadsEachRunOfTabbedLines) {
  // Each run of tabbed lines is padded to its widest first column plus two spaces. The runs here
  // are split by the blank line, so "a" and "bbb" align at 5 columns while "é" alone aligns at 3.
  // Widths are counted in characters, not bytes.
  EXPECT_EQ(AlignColumns("A:\n  a\tx\n  bbb\ty\n\n  é\tz\n"), "A:\n  a    x\n  bbb  y\n\n  é  z\n");
}

}  // namespace
}  // namespace zorvit::cli
