#include "trace/trace.h"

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
      {nullptr, false, false}, {"", false, false},         {"false", false, false},
      {"0", false, false},     {"true", false, true},      {"TRUE", false, true},
      {"true", true, false},   {"/tmp/x.log", true, true},
  };
  for (const Case& c : cases) {
    Start(c.setting, c.completing);
    EXPECT_EQ(On(), c.on) << (c.setting ? c.setting : "(unset)") << " " << c.completing;
  }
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
  EXPECT_NE(text.find("] GET https://u:[PRIVATE DATA HIDDEN]@uaa.example.com/login ("),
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
