#include "trace/trace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zorvit::trace {
namespace {

namespace fs = std::filesystem;

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() {
    dir_ = fs::temp_directory_path() / ("zorvit-trace-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  ~TraceTest() override {
    Start(nullptr, false);
    fs::remove_all(dir_);
  }

  std::string Read() const {
    std::ifstream in(file());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string file() const { return (dir_ / "trace.log").string(); }

  fs::path dir_;
};

TEST_F(TraceTest, TheSettingChoosesWhereTheTraceGoes) {
  struct Case {
    const char* setting;
    bool completing;
    bool on;
  } cases[] = {
      {nullptr, false, false},  {"", false, false},         {"false", false, false},
      {"0", false, false},      {"No", false, false},       {"OFF", false, false},
      {" off\t", false, false}, {"  ", false, false},       {"true", false, true},
      {"TRUE", false, true},    {"1", false, true},         {"yes", false, true},
      {"On", false, true},      {" true ", false, true},    {"true", true, false},
      {"yes", true, false},     {"/tmp/x.log", true, true},
  };
  for (const Case& c : cases) {
    Start(c.setting, c.completing);
    EXPECT_EQ(On(), c.on) << (c.setting ? c.setting : "(unset)") << " " << c.completing;
  }
}

TEST_F(TraceTest, AnyOtherWordIsAFileNamedByItTrimmed) {
  // "t" and "f" were once read as switches; now they name files like any other word.
  fs::path here = fs::current_path();
  fs::current_path(dir_);
  for (const char* setting : {"t", " f ", "enabled"}) {
    Start(setting, false);
    Entry entry("GET /");
    entry.Write();
  }
  fs::current_path(here);
  for (const char* name : {"t", "f", "enabled"}) EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  EXPECT_FALSE(fs::exists(dir_ / " f "));
}

TEST_F(TraceTest, EntriesAreAppendedToAnOwnerOnlyFile) {
  Start(file().c_str(), false);
  Entry first("GET https://u:pw@uaa.example.com/login");
  first.Line("status 200");
  first.Write();
  first.Write();  // once only
  Entry second("cf curl /v3/apps");
  second.Body("output", "", R"({"access_token":"t"})");
  second.Write();

  struct stat info {};
  ASSERT_EQ(::stat(file().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::string text = Read();
  EXPECT_NE(text.find("] GET https://[PRIVATE DATA HIDDEN]@uaa.example.com/login ("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" ms)\nstatus 200\n\n["), std::string::npos) << text;
  EXPECT_NE(text.find("] cf curl /v3/apps ("), std::string::npos) << text;
  EXPECT_NE(text.find("output (20 bytes):\n{\"access_token\":\"[PRIVATE DATA HIDDEN]\"}\n\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("pw@"), std::string::npos);
  EXPECT_EQ(text[0], '[');

  // Another process (a second Start) appends after what is there.
  Start(file().c_str(), false);
  Entry third("DELETE /v3/apps/1");
  third.Write();
  EXPECT_EQ(Read().substr(0, text.size()), text);
  EXPECT_NE(Read().find("DELETE /v3/apps/1"), std::string::npos);
}

TEST_F(TraceTest, LongBodiesAreCutWithTheirFullSize) {
  Start(file().c_str(), false);
  Entry entry("big");
  std::string body = "{\"token\":\"t\",\"pad\":\"" + std::string(70000, 'x') + "\"}";
  entry.Body("output", "", body);
  entry.Write();
  std::string text = Read();
  EXPECT_NE(text.find("output (70022 bytes):\n{\"token\":\"[PRIVATE DATA HIDDEN]\""),
            std::string::npos);
  EXPECT_NE(text.find("\n[cut after 65536 bytes; the whole body has 70022]\n"), std::string::npos);
  EXPECT_LT(text.size(), 65536u + 300u);
}

TEST_F(TraceTest, ANoteDescribesTheChildProcessesStartedWhileItLives) {
  Start(file().c_str(), false);
  {
    ChildNote note({.line = "request: POST /v3/apps",
                    .bodyLabel = "request body",
                    .body = R"({"password":"p"})"});
    Entry entry("cf curl");
    AddChildNote(entry);
    entry.Write();
  }
  Entry after("cf apps");
  AddChildNote(after);
  after.Write();
  std::string text = Read();
  EXPECT_NE(text.find("request: POST /v3/apps\nrequest body (16 bytes):\n{\"password\":\"[PRIVATE "
                      "DATA HIDDEN]\"}\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("cf apps ("), std::string::npos);
  EXPECT_EQ(text.find("request", text.find("cf apps (")), std::string::npos);
}

}  // namespace
}  // namespace zorvit::trace

namespace zorvit::trace {
namespace {

// The file's text, or "(none)" when there is no file.
std::string textOf(const fs::path& path) {
  if (!fs::exists(path)) return "(none)";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `body` with standard error pointed at `path`, then puts it back; the
// text written to standard error meanwhile is in the file.
template <class Body>
void withStandardErrorIn(const fs::path& path, Body body) {
  int saved = ::dup(STDERR_FILENO);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(fd, 0);
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
}

TEST_F(TraceTest, AFileThatOthersCouldReadOrPlantIsRefusedWithOneWarning) {
  fs::path target = dir_ / "target.log";
  std::ofstream(target) << "";
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  fs::path link = dir_ / "link.log";
  fs::create_symlink(target, link);
  fs::path shared = dir_ / "shared.log";
  std::ofstream(shared) << "";
  fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::path foreign = dir_ / "foreign.log";
  std::ofstream(foreign) << "";
  fs::permissions(foreign, fs::perms::owner_read | fs::perms::owner_write);
  bool canGiveAway = ::chown(foreign.c_str(), ::geteuid() + 1, static_cast<gid_t>(-1)) == 0;

  struct Case {
    fs::path path;
    std::string reason;
  } cases[] = {
      {link, "it is a symbolic link"},
      {shared, "its group or others have access to it (chmod 600 it)"},
      {foreign, "it belongs to another user"},
  };
  fs::path warnings = dir_ / "stderr.txt";
  for (const Case& c : cases) {
    if (c.path == foreign && !canGiveAway) continue;  // only a privileged user can give a file away
    fs::remove(warnings);
    withStandardErrorIn(warnings, [&] {
      Start(c.path.c_str(), false);
      for (int i = 0; i < 2; ++i) {
        Entry entry("GET /secret-place");
        entry.Write();
      }
      EXPECT_FALSE(On());
    });
    EXPECT_EQ(textOf(warnings),
              "Cannot write the trace to " + c.path.string() + ": " + c.reason + "\n");
  }
  EXPECT_EQ(textOf(target), "");
  EXPECT_EQ(textOf(shared), "");

  // A completion says nothing: its shell would show it.
  fs::remove(warnings);
  withStandardErrorIn(warnings, [&] {
    Start(link.c_str(), true);
    Entry entry("GET /");
    entry.Write();
  });
  EXPECT_EQ(textOf(warnings), "");
  EXPECT_EQ(textOf(target), "");
}

TEST_F(TraceTest, ACompletionNeverTracesToItsStandardErrorWhateverNamesIt) {
  fs::path errors = dir_ / "stderr.log";
  for (const std::string& setting :
       {errors.string(), (dir_ / "." / "stderr.log").string(), std::string("/dev/stderr"),
        std::string("/dev/fd/2"), std::string("true")}) {
    fs::remove(errors);
    withStandardErrorIn(errors, [&] {
      Start(setting.c_str(), true);
      Entry entry("GET /completion");
      entry.Write();
    });
    EXPECT_EQ(textOf(errors), "") << setting;
  }
  // Outside a completion the same file takes the trace.
  fs::remove(errors);
  withStandardErrorIn(errors, [&] {
    Start(errors.c_str(), false);
    Entry entry("GET /command");
    entry.Write();
  });
  EXPECT_NE(textOf(errors).find("] GET /command ("), std::string::npos);
}

TEST_F(TraceTest, SecretsSentAreHiddenWhereverTheyShowUpAfterwards) {
  Start(file().c_str(), false);
  Entry entry("POST https://uaa/oauth/token");
  entry.SentBody("request body", "application/x-www-form-urlencoded",
                 "grant_type=password&password=pa55%2Fw0rd&username=bob");
  HideEverywhere({"eyJ.sent.token", "short"});
  entry.Line("response status: 401");
  entry.Body("response body", "text/plain",
             "bad password pa55/w0rd for token eyJ.sent.token\n"
             R"({"echo":"pa55\/w0rd","url":"/x?q=pa55%2Fw0rd"} short)");
  entry.Write();
  Entry later("cf curl /v3/apps");
  later.Line("output mentions eyJ.sent.token");
  later.Write();
  std::string text = Read();
  EXPECT_EQ(text.find("pa55"), std::string::npos) << text;
  EXPECT_EQ(text.find("eyJ.sent"), std::string::npos) << text;
  EXPECT_NE(text.find("bad password [PRIVATE DATA HIDDEN] for token [PRIVATE DATA HIDDEN]\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("output mentions [PRIVATE DATA HIDDEN]\n"), std::string::npos) << text;
  // Too short to hide everywhere: it would hide ordinary words.
  EXPECT_NE(text.find("} short\n"), std::string::npos) << text;

  // A new start forgets them.
  Start(file().c_str(), false);
  Entry fresh("GET /x");
  fresh.Line("eyJ.sent.token");
  fresh.Write();
  EXPECT_NE(Read().find("\neyJ.sent.token\n"), std::string::npos);
}

}  // namespace
}  // namespace zorvit::trace
