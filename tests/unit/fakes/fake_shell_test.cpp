/*
 * Drives FakeShell through its chained calls to check that each run records program, arguments,
 * SetEnv variables, interactive flag, Echo input, mode and run index. Results come from the queue
 * in order or from a handler.
 */
#include "fakes/fake_shell.h"

#include <gtest/gtest.h>

namespace zorvit::fakes {
namespace {

TEST(FakeShellTest, RecordsEveryCommandOfEveryRun) {
  FakeShell sh;
  // The text after the JSON shows Unmarshal decodes only the first JSON value; this first queued
  // result answers the first run.
  sh.PushOutput(R"({"total_results": 1} trailing)");
  sh.PushError("exit status 1");

  nlohmann::json target;
  EXPECT_TRUE(
      sh.SetEnv("CF_TRACE", "false")->Command("cf", {"curl", "/v3/apps"})->Unmarshal(target).ok());
  EXPECT_EQ(target["total_results"], 1);
  auto failed = sh.Interactive()->Echo("input")->Command("cf", {"login"})->Run();
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "exit status 1");

  ASSERT_EQ(sh.commands().size(), 2u);
  const FakeShell::Call& query = sh.commands()[0];
  EXPECT_EQ(query.Line(), "cf curl /v3/apps");
  EXPECT_EQ(query.env, (std::map<std::string, std::string>{{"CF_TRACE", "false"}}));
  EXPECT_EQ(query.mode, FakeShell::Mode::kUnmarshal);
  EXPECT_FALSE(query.interactive);
  const FakeShell::Call& login = sh.commands()[1];
  EXPECT_TRUE(login.interactive);
  EXPECT_EQ(login.input, "input");
  // Runs are counted, not commands: the login is the second run, so its index is 1.
  EXPECT_EQ(login.run, 1u);
}

TEST(FakeShellTest, HandlerAnswersByArguments) {
  FakeShell sh;
  sh.SetHandler([](const FakeShell::Call& last) -> FakeShell::Result {
    if (last.args.at(0) == "version") return {"cf version 8\n", std::nullopt};
    return {"", "unexpected"};
  });
  auto output = sh.Command("cf", {"version"})->Output();
  ASSERT_TRUE(output.ok());
  EXPECT_EQ(*output, "cf version 8\n");
  // The handler's error makes Output fail, yet the command is still recorded, as Lines shows.
  EXPECT_FALSE(sh.Command("cf", {"other"})->Output().ok());
  // The bare value runs nothing and records nothing.
  EXPECT_TRUE(sh.Run().ok());
  EXPECT_EQ(sh.Lines(), (std::vector<std::string>{"cf version", "cf other"}));
}

}  // namespace
}  // namespace zorvit::fakes
