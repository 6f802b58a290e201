/*
 * Runs real child processes to test the Shell returned by NewGoShell. SetEnv values, the process
 * environment, PATH and the current folder are taken when Command is called. Several Commands in a
 * row form a pipeline whose last program decides the outcome, and Run, Output or Unmarshal then
 * starts it. The ShellTest fixture gives each test its own temporary folder, and TearDown checks
 * that no child is left unwaited.
 */
#include "shell/shell.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace zorvit::shell {
namespace {

namespace fs = std::filesystem;

// Runs real child processes through /bin/sh.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvit-shell-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so the array then holds the new folder's name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    // Every child was waited for.
    int status;
    // waitpid with -1 and WNOHANG returns -1 with ECHILD only when the process has no children at
    // all; a running child or an unreaped one fails the test.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }

  static std::shared_ptr<Shell> Sh(const std::string& script) {
    // The script runs through sh -c, so a test can use shell redirections and exit codes.
    return NewGoShell()->Command("sh", {"-c", script});
  }

  static std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  void WriteScript(const std::string& name, const std::string& body, int mode = 0755) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // chmod; mode 0644 makes a file that exists but cannot be executed.
    std::ofstream(dir_ / name) << "#!/bin/sh\n" << body << "\n";
    ::chmod((dir_ / name).c_str(), mode);
  }

  fs::path dir_;
};

// Puts an environment variable in place for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Unlike the ScopedEnv in the environment tests, this one always sets a value; it never unsets
    // the variable for the test.
    if (const char* old = ::getenv(name)) old_ = old;
    ::setenv(name, value, 1);
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST_F(ShellTest, SetEnvBeforeCommandReachesTheChild) {
  auto output = NewGoShell()
                    ->SetEnv("ZORVIT_SHELL_TEST", "hello")
                    ->Command("sh", {"-c", "printf %s \"$ZORVIT_SHELL_TEST\""})
                    ->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "hello");
}

TEST_F(ShellTest, SetEnvAfterCommandDoesNotReachIt) {
  auto sh = Sh("printf %s \"${ZORVIT_SHELL_TEST-unset}\"");
  // The command is already added, so this SetEnv does not reach it; ${VAR-unset} prints "unset"
  // when the child lacks the variable.
  sh->SetEnv("ZORVIT_SHELL_TEST", "late");
  auto output = sh->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "unset");
}

TEST_F(ShellTest, EnvironmentIsTakenWhenTheCommandIsAdded) {
  ScopedEnv inherited("ZORVIT_SHELL_INHERITED", "parent");
  auto sh = NewGoShell()
                ->SetEnv("ZORVIT_SHELL_INHERITED", "override")
                ->Command("sh", {"-c",
                                 "printf '%s %s %s' \"$ZORVIT_SHELL_INHERITED\" "
                                 "\"${ZORVIT_SHELL_LATER-unset}\" "
                                 "$(env | grep -c ^ZORVIT_SHELL_INHERITED=)"});
  // Set after Command but before Output, so it shows the environment was captured at Command.
  ScopedEnv later("ZORVIT_SHELL_LATER", "too late");
  auto output = sh->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  // Overridden once (no duplicate entry); a variable set after Command is not seen.
  EXPECT_EQ(*output, "override unset 1");

  ScopedEnv other("ZORVIT_SHELL_OTHER", "kept");
  // Process variables that are not overridden are inherited by the child.
  output = Sh("printf %s \"$ZORVIT_SHELL_OTHER\"")->Output();
  EXPECT_EQ(*output, "kept");
}

TEST_F(ShellTest, ProgramsAreLookedUpOnThePathOfThePreparedRun) {
  WriteScript("only-here", "echo found");
  auto output = NewGoShell()
                    ->SetEnv("PATH", dir_.string() + ":/usr/bin:/bin")
                    ->Command("only-here", {})
                    ->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "found\n");

  // PATH is the one the prepared run was made with, not the process's later one.
  auto sh = NewGoShell()->New();
  {
    // Here PATH holds only the temporary folder, so sh would not be found if Command used the
    // process's PATH at this point.
    ScopedEnv path("PATH", dir_.c_str());
    sh->Command("sh", {"-c", "echo still"});
  }
  output = sh->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "still\n");
}

TEST_F(ShellTest, RelativePathEntriesAreNotSearched) {
  WriteScript("local-tool", "echo ran");
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  // The empty entry and "." both name the current folder, which holds local-tool, yet the lookup
  // skips them and the run fails.
  auto result = NewGoShell()->SetEnv("PATH", ":.:/usr/bin:/bin")->Command("local-tool", {})->Run();
  fs::current_path(before);
  ASSERT_FALSE(result.ok());
}

TEST_F(ShellTest, MissingProgramIsAStartErrorAndNothingStarts) {
  auto result = NewGoShell()->Command("zorvit-no-such-program", {})->Run();
  ASSERT_FALSE(result.ok());
  EXPECT_NE(result.error().find("zorvit-no-such-program"), std::string::npos) << result.error();

  fs::path marker = dir_ / "marker";
  // The missing second program is found before anything starts, so touch never runs and the marker
  // does not exist.
  result = Sh("touch " + marker.string())->Command("zorvit-no-such-program", {})->Run();
  ASSERT_FALSE(result.ok());
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ShellTest, MissingProgramHintIsWrittenOnceOnStandardError) {
  // The map passed to NewGoShell pairs a program name with a hint to print when that program
  // cannot be found.
  auto sh = NewGoShell({{"zorvit-no-such-program", "zorvit-no-such-program: get it here"}});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(sh->Command("zorvit-no-such-program", {})->Run().ok());
  EXPECT_FALSE(sh->New()->Command("zorvit-no-such-program", {"x"})->Output().ok());
  EXPECT_FALSE(sh->Interactive()->Command("zorvit-no-such-program", {})->Run().ok());
  // A program without a hint, or one that runs and fails, adds nothing.
  EXPECT_FALSE(sh->Command("zorvit-other-missing-program", {})->Run().ok());
  EXPECT_FALSE(sh->Command("false", {})->Run().ok());
  // Three failures of the same program, including through New and Interactive, leave exactly one
  // hint line.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "zorvit-no-such-program: get it here\n");
}

TEST_F(ShellTest, ProgramThatCannotBeExecutedIsAStartError) {
  WriteScript("not-executable", "echo no", 0644);
  auto result = NewGoShell()->Command((dir_ / "not-executable").string(), {})->Run();
  ASSERT_FALSE(result.ok());
  // In a pipeline the programs already started are still waited for (TearDown checks).
  result = Sh("echo x")->Command((dir_ / "not-executable").string(), {})->Run();
  ASSERT_FALSE(result.ok());
}

TEST_F(ShellTest, ExitStatusIsAnError) {
  auto result = Sh("exit 3")->Run();
  ASSERT_FALSE(result.ok());
  // The error text has the form "exit status N".
  EXPECT_EQ(result.error(), "exit status 3");
  EXPECT_TRUE(Sh("exit 0")->Run().ok());
  EXPECT_FALSE(Sh("exit 4")->Output().ok());
}

TEST_F(ShellTest, OutputOfASilentCommandIsEmpty) {
  auto output = NewGoShell()->Command("true", {})->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "");
}

TEST_F(ShellTest, StandardErrorIsNotCaptured) {
  fs::path errors = dir_ / "stderr";
  // Standard error is pointed at a file only while the child runs and is restored right after, so
  // the child's stderr goes to the file, not into Output.
  int saved = ::dup(STDERR_FILENO);
  int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(file, STDERR_FILENO);
  auto output = Sh("echo out; echo err >&2")->Output();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  ::close(file);
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "out\n");
  EXPECT_EQ(Read(errors), "err\n");
}

TEST_F(ShellTest, Unmarshal) {
  nlohmann::json target;
  // Only the first JSON value is read; the trailing " and more" is ignored.
  EXPECT_TRUE(Sh("printf '{\"Name\":\"x\",\"n\":[1]} and more'")->Unmarshal(target).ok());
  EXPECT_EQ(target, nlohmann::json::parse(R"({"Name":"x","n":[1]})"));

  struct Case {
    const char* name;
    const char* script;
  } failing[] = {
      {"not JSON", "echo hello"},
      {"empty output", "true"},
      {"failed run", "echo '{}'; exit 1"},
  };
  for (const Case& c : failing) {
    nlohmann::json kept = "untouched";
    EXPECT_FALSE(Sh(c.script)->Unmarshal(kept).ok()) << c.name;
    // On failure, whether from bad JSON, empty output or a failed run, the target is left as it
    // was.
    EXPECT_EQ(kept, "untouched") << c.name;
  }
}

TEST_F(ShellTest, PipelineConnectsTheCommands) {
  auto output = NewGoShell()
                    ->Command("printf", {"b\\na\\nc\\n"})
                    ->Command("sort", {})
                    ->Command("head", {"-n", "2"})
                    ->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "a\nb\n");

  // The last program decides the outcome.
  EXPECT_TRUE(Sh("exit 1")->Command("cat", {})->Run().ok());
  // A failing first program does not fail a pipeline ending in cat, while false at the end fails
  // it even after true.
  EXPECT_FALSE(NewGoShell()->Command("true", {})->Command("false", {})->Run().ok());
}

TEST_F(ShellTest, CommandAfterARunStartsANewCommandList) {
  auto sh = NewGoShell()->Command("printf", {"first"});
  ASSERT_EQ(*sh->Output(), "first");
  // As a pipeline, cat would print "first"; alone it reads the empty input.
  sh->Command("cat", {});
  auto output = sh->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "");
  // Commands added after that form a pipeline again.
  sh->Command("printf", {"x"});
  sh->Command("cat", {});
  EXPECT_EQ(*sh->Output(), "x");
}

TEST_F(ShellTest, InputIsEmptyByDefaultAndEchoFeedsIt) {
  EXPECT_EQ(*NewGoShell()->Command("cat", {})->Output(), "");
  EXPECT_EQ(*NewGoShell()->Echo("some input")->Command("cat", {})->Output(), "some input");

  // Far more than a pipe holds in both directions: fed while the output is read.
  std::string big(3 * 1024 * 1024, 'z');
  // 3 MiB is far more than a pipe buffer holds, so the test hangs unless input is fed while output
  // is being read.
  auto output = NewGoShell()->Echo(big)->Command("cat", {})->Output();
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(output->size(), big.size());
  EXPECT_EQ(*output, big);

  // A child that never reads its input neither blocks nor kills the run.
  EXPECT_TRUE(NewGoShell()->Echo(big)->Command("true", {})->Run().ok());
}

TEST_F(ShellTest, InteractiveChildReadsTheProcessInput) {
  int fds[2];
  // The process's standard input is replaced by a pipe holding one line and closed for writing, so
  // an Interactive child that inherits it reads that line and then end of input.
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "typed\n", 6), 6);
  ::close(fds[1]);
  int saved = ::dup(STDIN_FILENO);
  ::dup2(fds[0], STDIN_FILENO);
  ::close(fds[0]);
  auto output = NewGoShell()->Interactive()->Command("cat", {})->Output();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ASSERT_TRUE(output.ok()) << output.error();
  EXPECT_EQ(*output, "typed\n");
}

TEST_F(ShellTest, ChildRunsInTheFolderCurrentWhenItWasAdded) {
  fs::path before = fs::current_path();
  fs::current_path(dir_);
  auto sh = NewGoShell()->Command("pwd", {"-P"});
  fs::current_path(before);
  // pwd -P prints the physical path, so the expected folder is canonicalised in case /tmp is a
  // symbolic link.
  EXPECT_EQ(*sh->Output(), fs::canonical(dir_).string() + "\n");
}

TEST_F(ShellTest, BareShellRunsNothing) {
  auto bare = NewGoShell();
  // A shell with no commands succeeds, gives empty output and leaves an Unmarshal target
  // untouched.
  EXPECT_TRUE(bare->Run().ok());
  auto output = bare->Output();
  ASSERT_TRUE(output.ok());
  EXPECT_EQ(*output, "");
  nlohmann::json target = "untouched";
  EXPECT_TRUE(bare->Unmarshal(target).ok());
  EXPECT_EQ(target, "untouched");
}

TEST_F(ShellTest, ChainsDoNotShareState) {
  auto bare = NewGoShell();
  auto first = bare->SetEnv("ZORVIT_SHELL_TEST", "one");
  auto second = bare->Command("sh", {"-c", "printf %s \"${ZORVIT_SHELL_TEST-unset}\""});
  // Two calls on the same bare shell return different shells, and the SetEnv made on the first
  // does not reach the second.
  EXPECT_NE(first, second);
  EXPECT_EQ(*second->Output(), "unset");
}

}  // namespace
}  // namespace zorvit::shell
