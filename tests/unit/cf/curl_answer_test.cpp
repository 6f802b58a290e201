/*
 * Tests ParseCurlAnswer on what `cf curl -i` prints. It must pass over interim 1xx answers to the
 * final status line, find Location in any case with its value trimmed, and return the body after
 * the first empty line exactly as it stands. Output whose headers never end, an interim answer
 * alone, no status line, or a status that is not three digits gives no answer.
 */
#include "cf/curl_answer.h"

#include <gtest/gtest.h>

namespace zorvit::cf {
namespace {

// Status, Location and body of `output`, or "<none>".
std::string parsed(std::string_view output) {
  // Each result is flattened into one text so the table can compare it whole.
  auto answer = ParseCurlAnswer(output);
  if (!answer) return "<none>";
  // For example, a 202 whose Location is /v3/jobs/j1 with an empty body gives "202|/v3/jobs/j1|".
  return std::to_string(answer->Status) + "|" + answer->Location + "|" + answer->Body;
}

TEST(ParseCurlAnswerTest, StatusLocationAndBody) {
  struct Case {
    // A body may itself hold blank lines and what looks like a status line; only the first empty
    // line ends the headers. Content-Location, X-Location, and a Link that mentions Location are
    // not Location.
    const char* name;
    std::string output;
    std::string want;
  } cases[] = {
      {"CR LF, as cf prints it",
       "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\n"
       "Location: https://api.example.com/v3/jobs/j1\r\n\r\n\n",
       "202|https://api.example.com/v3/jobs/j1|\n"},
      {"LF", "HTTP/1.1 201 Created\nContent-Type: application/json\n\n{\"guid\":\"a\"}\n",
       "201||{\"guid\":\"a\"}\n"},
      {"the body as it stands, blank lines and all",
       "HTTP/1.1 200 OK\r\n\r\n{\r\n\r\n}\r\nHTTP/1.1 500 x\r\n",
       "200||{\r\n\r\n}\r\nHTTP/1.1 500 x\r\n"},
      {"no reason phrase", "HTTP/2 204\r\n\r\n", "204||"},
      {"interim answers passed over",
       "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\n"
       "HTTP/1.1 422 Unprocessable Entity\r\nLocation: /v3/x\r\n\r\n{}",
       "422|/v3/x|{}"},
      {"the header's name in any case, its value trimmed",
       "HTTP/1.1 202 Accepted\r\nlOcAtIoN: \t/v3/jobs/j2  \r\n\r\n", "202|/v3/jobs/j2|"},
      {"other headers that hold the word are not it",
       "HTTP/1.1 202 Accepted\r\nContent-Location: /v3/a\r\nX-Location: /v3/b\r\n"
       "Link: <x>; rel=Location\r\n\r\n",
       "202||"},
      {"no empty line: the headers never end", "HTTP/1.1 201 Created\r\nLocation: /v3/a\r\n",
       "<none>"},
      {"an interim answer alone", "HTTP/1.1 100 Continue\r\n\r\n", "<none>"},
      {"a body without headers", "{\"guid\":\"a\"}\n", "<none>"},
      {"the router's plain text", "404 Not Found: Requested route ('api') does not exist.\n",
       "<none>"},
      {"empty", "", "<none>"},
      {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", "<none>"},
      {"a status of four digits", "HTTP/1.1 2000 OK\r\n\r\n", "<none>"},
      {"a status that is no number", "HTTP/1.1 2x1 OK\r\n\r\n", "<none>"},
  };
  // The case name is printed with any failure, to tell the cases apart.
  for (const auto& c : cases) EXPECT_EQ(parsed(c.output), c.want) << c.name;
}

}  // namespace
}  // namespace zorvit::cf
