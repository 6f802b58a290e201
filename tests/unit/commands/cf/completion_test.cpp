/*
 * Tests FindArgsAndParams, which scans the words after a cf command to separate positional
 * arguments from parameters and to find a parameter still waiting for its value. It also checks
 * the cf command catalogue and lookups by name or alias.
 */
#include "commands/cf/completion.h"

#include <gtest/gtest.h>

#include "commands/cf/catalogue.h"

namespace zorvit::commands::cf {
namespace {

using Words = std::vector<std::string>;

// The switch parameters are given either as a list or as one space-separated text.
TEST(FindArgsAndParamsTest, WalksBackwards) {
  struct Case {
    WordList boolParams;
    Words words;
    std::size_t index;
    std::string waiting;
    Words args;
    ParamMap params;
  } cases[] = {
      {{}, {}, 0, "", {}, {}},
      {{}, {"-s"}, 0, "-s", {}, {}},
      {{}, {"myapp", "-f", "manifest.yml"}, 1, "", {"myapp"}, {{"-f", "manifest.yml"}}},
      {{}, {"-o", "myorg", "-s"}, 0, "-s", {}, {{"-o", "myorg"}}},
      {{"--no-start"}, {"app", "--no-start", "x"}, 2, "", {"app", "x"}, {{"--no-start", "true"}}},
      {"-f -r", {"app", "-r", "-f"}, 1, "", {"app"}, {{"-f", "true"}, {"-r", "true"}}},
      // A switch is matched whole, not as the start of a longer word.
      {"-r", {"app", "-rx"}, 1, "-rx", {"app"}, {}},
      {{}, {"a", "--", "b", "--generate-bash-completion"}, 2, "", {"a", "b"}, {}},
      // Only the last dangling parameter waits for a value.
      {{}, {"-b", "-c"}, 0, "-c", {}, {}},
  };
  for (const Case& c : cases) {
    ArgsAndParams found = FindArgsAndParams(c.boolParams, c.words);
    EXPECT_EQ(found.index, c.index);
    EXPECT_EQ(found.waiting, c.waiting);
    EXPECT_EQ(found.args, c.args);
    EXPECT_EQ(found.params, c.params);
    // index always equals the number of positional arguments found.
    EXPECT_EQ(found.index, found.args.size());
  }
}

TEST(CatalogueTest, CommandsAndLookup) {
  const Words& commands = CfCommands();
  ASSERT_EQ(commands.size(), 72u);
  // Options such as -v and -h are listed too, and each alias directly follows its command's name.
  EXPECT_EQ(Words(commands.begin(), commands.begin() + 9),
            (Words{"-v", "-h", "--help", "apps", "a", "app", "push", "p", "scale"}));
  EXPECT_EQ(commands.back(), "uups");
  EXPECT_EQ(CfCommandLookup("p"), CfCommandLookup("push"));
  // Options have no row in the lookup.
  EXPECT_EQ(CfCommandLookup("-h"), nullptr);
  ASSERT_NE(CfCommandLookup("cs"), nullptr);
  EXPECT_EQ(CfCommandLookup("cs")->Name, "create-service");

  int invalidating = 0;
  for (const std::string& word : commands) {
    const CommandMetadata* row = CfCommandLookup(word);
    // Rows are counted only under their full name, so an alias does not count a command twice.
    if (row != nullptr && row->PostExec && word == row->Name) ++invalidating;
  }
  EXPECT_EQ(invalidating, 3);  // push, delete and rename
  EXPECT_TRUE(CfCommandLookup("rename")->PostExec);
}

}  // namespace
}  // namespace zorvit::commands::cf
