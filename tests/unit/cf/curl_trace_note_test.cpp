/*
 * Checks that PassThroughCurlNote turns a cf curl argument list into a trace note: a request line
 * with the method and path, plus, when the body is given as "@file", that file's content under the
 * label "request body". A real body file is written in a per-process temporary directory. A table
 * of argument lists is run through the function, and the directory is removed at the end.
 */
#include "cf/curl_trace_note.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zorvit::cf {
namespace {

namespace fs = std::filesystem;

TEST(CurlTraceNoteTest, APassThroughCurlSaysItsRequestAndTheBodyOfItsFile) {
  // The process id in the directory name keeps test runs that happen at the same time from sharing
  // one body file.
  fs::path dir = fs::temp_directory_path() / ("zorvit-curl-note-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string file = (dir / "body.json").string();
  std::ofstream(file) << R"({"password":"pw"})";
  // This file is never created, so the last case reaches the note's read error instead of a body.
  std::string missing = (dir / "missing.json").string();

  struct Case {
    std::vector<std::string> args;
    std::string line;
    std::string body;  // "-" for none
  } cases[] = {
      {{"curl", "/v3/apps"}, "request: GET /v3/apps", "-"},
      {{"curl", "-d", "@" + file, "/v3/service_instances"},
       "request: POST /v3/service_instances",
       R"({"password":"pw"})"},
      // cf takes quotes around the value and the file name off.
      {{"curl", "/v3/x", "-X", "PATCH", "-d", "'@\"" + file + "\"'"},
       "request: PATCH /v3/x",
       R"({"password":"pw"})"},
      {{"curl", "-XPUT", "-d@" + file, "-H", "Accept: x", "-i", "/v3/y"},
       "request: PUT /v3/y",
       R"({"password":"pw"})"},
      // An inline body shows on the command line already.
      {{"curl", "/v3/z", "-d", R"({"a":1})"}, "request: POST /v3/z", "-"},
      {{"curl", "/v3/z", "-d", ""}, "request: GET /v3/z", "-"},
      {{"curl", "--output", "out.json", "/v3/w"}, "request: GET /v3/w", "-"},
      {{"curl", "/v3/v", "-d", "@" + missing},
       "request: POST /v3/v\nrequest body: " + missing +
           " cannot be read: No such file or directory",
       "-"},
  };
  for (const Case& c : cases) {
    std::optional<trace::Note> note = PassThroughCurlNote(c.args);
    ASSERT_TRUE(note.has_value()) << c.line;
    EXPECT_EQ(note->line, c.line);
    // A note with an empty bodyLabel carries no body, so it is compared as "-", the table's marker
    // for none.
    EXPECT_EQ(note->bodyLabel.empty() ? "-" : note->body, c.body) << c.line;
    if (c.body != "-") {
      EXPECT_EQ(note->bodyLabel, "request body");
    }
  }
  // An argument list that does not start with "curl", or an empty one, gives no note at all.
  EXPECT_FALSE(PassThroughCurlNote({"apps"}).has_value());
  EXPECT_FALSE(PassThroughCurlNote({}).has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace zorvit::cf
