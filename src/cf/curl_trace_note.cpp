/*
 * Builds the trace notes of `cf curl` runs. CurlRequestNote covers requests zorvit makes itself.
 * PassThroughCurlNote scans a handed-through command line for the method, the data and the path,
 * and reads the file named by "-d @FILE" so that the trace shows the body. PassThroughNote holds
 * such a note as a ChildNote, and only while the trace is on.
 */
#include "cf/curl_trace_note.h"

#include <string_view>

#include "base/files.h"
#include "base/strings.h"

namespace zorvit::cf {
namespace {

// cf's own reading of -d: quotes around the value and around a file name go.
std::string_view TrimQuotes(std::string_view text) {
  while (!text.empty() && (text.front() == '"' || text.front() == '\'')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == '"' || text.back() == '\'')) text.remove_suffix(1);
  return text;
}

// The value of short flag `letter` at words[i] ("-X POST" or "-XPOST"),
// moving `i` past it; nothing when words[i] is not that flag.
std::optional<std::string> FlagValue(const std::vector<std::string>& words, std::size_t& i,
                                     char letter) {
  const std::string& word = words[i];
  if (word.size() < 2 || word[0] != '-' || word[1] != letter) return std::nullopt;
  // "-XPOST" and "-X=POST" both give "POST".
  if (word.size() > 2) return word.substr(word[2] == '=' ? 3 : 2);
  // A flag at the end of the line gives an empty value, and `i` stays where it is.
  if (i + 1 >= words.size()) return std::string();
  // Moving `i` onto the value makes the caller's loop step past it.
  return words[++i];
}

}  // namespace

trace::Note CurlRequestNote(const std::string& method, const std::string& path,
                            const std::string* body) {
  // With the trace off nothing is built, so no request text is copied.
  if (!trace::On()) return {};
  trace::Note note{.line = "request: " + method + " " + path};
  if (body) {
    note.bodyLabel = "request body";
    note.body = *body;
  }
  return note;
}

std::optional<trace::Note> PassThroughCurlNote(const std::vector<std::string>& args) {
  if (args.empty() || args[0] != "curl") return std::nullopt;
  std::string method, path;
  std::optional<std::string> data;
  bool flagsEnded = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    // Only the first word that is no flag is taken as the path; a lone "-" also counts as such a
    // word.
    if (flagsEnded || word.size() < 2 || word[0] != '-') {
      if (path.empty()) path = word;
      continue;
    }
    if (word == "--") {
      flagsEnded = true;
    } else if (auto value = FlagValue(args, i, 'X')) {
      method = *value;
    } else if (auto value = FlagValue(args, i, 'd')) {
      data = *value;
    } else if (word == "--output") {
      // Skips the file name so that it is never taken for the path.
      ++i;  // its file
    } else {
      // Other flags such as "-i" move past themselves alone; only a separate -H value is skipped
      // too.
      FlagValue(args, i, 'H');  // moves past a header given apart
    }
  }
  // "-d ''" without -X gives GET, because its data is empty.
  if (method.empty()) method = data && !data->empty() ? "POST" : "GET";
  trace::Note note{.line = "request: " + method + " " + path};
  std::string_view given = data ? TrimQuotes(*data) : std::string_view();
  // "-d '@body.json'" loses its quotes first, then the '@', and body.json is read; a read failure
  // goes into the note's line instead of a body.
  if (given.starts_with('@')) {
    std::string file(TrimQuotes(given.substr(1)));
    base::Result<std::string> content = base::ReadFile(file);
    if (content) {
      note.bodyLabel = "request body";
      note.body = std::move(*content);
    } else {
      note.line += "\nrequest body: " + file + " cannot be read: " + content.error();
    }
  }
  return note;
}

PassThroughNote::PassThroughNote(const std::vector<std::string>& args) {
  // Without the trace, no note is kept and no body file is read.
  if (!trace::On()) return;
  if (std::optional<trace::Note> note = PassThroughCurlNote(args)) note_.emplace(std::move(*note));
}

}  // namespace zorvit::cf
