/*
 * Splits the output of `cf curl -i` into the final status, the Location header and the body. A
 * cursor `at` is shared by every step: LineAt hands out one line and moves it on, StatusOf reads a
 * status line, and ParseCurlAnswer walks one header block after another, passing over 1xx blocks
 * until a final one, whose remaining text is the body.
 */
#include "cf/curl_answer.h"

#include "base/strings.h"

namespace zorvit::cf {
namespace {

// The line at `at` without its line end, and where the next one starts.
std::string_view LineAt(std::string_view text, std::size_t& at) {
  std::size_t end = text.find('\n', at);
  std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
  // The line ends before the '\n'; when there is no '\n', it runs to the end of the text.
  std::string_view line = text.substr(at, (end == std::string_view::npos ? text.size() : end) - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  at = next;
  return line;
}

// The status of "HTTP/1.1 202 Accepted"; nothing for any other line.
std::optional<int> StatusOf(std::string_view line) {
  if (line.rfind("HTTP/", 0) != 0) return std::nullopt;
  std::size_t space = line.find(' ');
  // Three characters must follow the first space; "HTTP/1.1 20" has too few.
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  int status = 0;
  for (std::size_t i = space + 1; i < space + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    status = status * 10 + (line[i] - '0');
  }
  // Exactly three digits: "HTTP/2 204" and "HTTP/1.1 202 Accepted" pass, but "HTTP/1.1 2021" does
  // not.
  if (line.size() > space + 4 && line[space + 4] != ' ') return std::nullopt;
  return status;
}

}  // namespace

std::optional<CurlAnswer> ParseCurlAnswer(std::string_view output) {
  std::size_t at = 0;
  while (true) {
    std::optional<int> status = StatusOf(LineAt(output, at));
    if (!status) return std::nullopt;
    CurlAnswer answer{*status, "", ""};
    bool ended = false;
    while (at < output.size()) {
      std::string_view line = LineAt(output, at);
      if (line.empty()) {
        ended = true;
        break;
      }
      std::size_t colon = line.find(':');
      if (colon != std::string_view::npos && base::EqualFold(line.substr(0, colon), "Location")) {
        // The name is matched without regard to case, and a later Location replaces an earlier
        // one.
        answer.Location = base::TrimSpace(line.substr(colon + 1));
      }
    }
    if (!ended) return std::nullopt;
    // The next block starts right after the empty line: "HTTP/1.1 100 Continue", an empty line,
    // then "HTTP/1.1 201 Created" yields 201.
    if (answer.Status >= 100 && answer.Status < 200) continue;
    answer.Body = std::string(output.substr(at));
    return answer;
  }
}

}  // namespace zorvit::cf
