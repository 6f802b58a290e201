#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "base/files.h"
#include "base/format.h"
#include "base/strings.h"
#include "cli/context.h"
#include "commands/uaa/scim_steps.h"
#include "commands/uaa/subcommands.h"
#include "global/global.h"
#include "terminal/writer.h"
#include "uaa/api_client.h"
#include "uaac/targets.h"

namespace zorvit::commands::uaa {
namespace {

namespace lib = zorvit::uaa;

cli::StepResult OnePath(cli::Context& context) {
  if (context.NArg() != 1) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

constexpr std::string_view kTokenCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&'*+-.^_`|~";

// Methods and header names are HTTP tokens: one or more of kTokenCharacters.
bool IsToken(std::string_view text) {
  return !text.empty() && text.find_first_not_of(kTokenCharacters) == std::string_view::npos;
}

// A method is one HTTP token: anything else would break the request line.
std::string Method(const cli::Context& context) {
  std::string method = context.String("request");
  if (method.empty()) return context.IsSet("data") ? "POST" : "GET";
  if (!IsToken(method)) global::UI->Failed("Invalid method %q", method);
  return method;
}

// The -H values as (name, value), then Accept and, with a body, Content-Type
// for JSON unless given. A name that is not a token (a space before the colon
// included) or a value with a line break is refused here, before a token
// renewal could send anything; the value is not quoted, as it may be a secret.
lib::Headers Headers(const cli::Context& context, bool withBody) {
  lib::Headers headers;
  for (const std::string& given : context.Strings("header")) {
    auto colon = given.find(':');
    if (colon == std::string::npos) {
      // Only the first word is quoted: the rest may be a secret whose colon
      // was forgotten ("Authorization bearer ...").
      auto blank = given.find_first_of(" \t");
      std::string shown = blank == std::string::npos ? given : given.substr(0, blank) + " ...";
      global::UI->Failed("Invalid header %q: NAME: VALUE expected", shown);
    }
    std::string name = given.substr(0, colon);
    if (!IsToken(name)) {
      global::UI->Failed(
          "Invalid header name %q: a name is letters, digits and %s only, with no space before "
          "the colon",
          name, "!#$%&'*+-.^_`|~");
    }
    std::string value = base::TrimSpace(given.substr(colon + 1));
    if (value.find_first_of("\r\n") != std::string::npos) {
      global::UI->Failed("Invalid header %q: its value holds a line break", name);
    }
    headers.emplace_back(std::move(name), std::move(value));
  }
  auto given = [&headers](std::string_view name) {
    for (const auto& header : headers) {
      if (base::EqualFold(header.first, name)) return true;
    }
    return false;
  };
  if (!given("Accept")) headers.emplace_back("Accept", "application/json");
  if (withBody && !given("Content-Type")) headers.emplace_back("Content-Type", "application/json");
  return headers;
}

// The -d value, or the content of the file named after "@".
std::optional<std::string> Body(const cli::Context& context) {
  if (!context.IsSet("data")) return std::nullopt;
  std::string data = context.String("data");
  if (!base::StartsWith(data, "@")) return data;
  auto content = base::ReadFile(data.substr(1));
  if (!content.ok()) global::UI->Failed("Cannot read %s: %s", data.substr(1), content.error());
  return std::move(*content);
}

cli::StepResult Curl(cli::Context& context) {
  std::string path = context.First();
  // Refused before anything is sent, a token renewal included.
  FailOn(lib::CheckApiPath(path));
  std::string method = Method(context);
  std::optional<std::string> body = Body(context);
  lib::Headers headers = Headers(context, body.has_value());

  uaac::CurrentTarget current = uaac::Targets->GetCurrent();
  auto client = ValueOrFail(lib::ApiClientFactory->New(current.target, current.context));
  lib::HttpResponse response = ValueOrFail(client->Send(method, path, headers, body));

  terminal::Writer& out = global::UI->GetWriter();
  if (context.Bool("include")) {
    out.Write(response.statusLine + "\n");
    for (const auto& [name, value] : response.headers) out.Write(name + ": " + value + "\n");
    out.Write("\n");
  }
  out.Write(response.body);
  // A terminal's prompt would go on the body's last line; a pipe or a file gets
  // the bytes as they came.
  if (!response.body.empty() && response.body.back() != '\n' && &out == &terminal::Stdout() &&
      ::isatty(STDOUT_FILENO) == 1) {
    out.Write("\n");
  }
  if (response.bodyError) return cli::ExitError{*response.bodyError, 1};
  if (response.status >= 400) return cli::ExitError{response.statusLine, 1};
  return cli::Continue();
}

}  // namespace

cli::Command CurlCommand() {
  cli::Command command;
  command.name = "curl";
  command.usage = "Send a request to the targeted Zorvit UAA instance with the current token";
  command.argsUsage = "PATH";
  command.flags = {
      cli::TextFlag("request, X", "The HTTP `METHOD` (default GET, or POST with --data)"),
      cli::TextFlag("header, H", "A request `HEADER` as \"NAME: VALUE\"; may be repeated"),
      // A body may carry a secret (a new client's, a password): kept out of crash reports.
      cli::SecretFlag("data, d", "The request body `DATA`, or @FILE to send a file's content"),
      cli::SwitchFlag("include, i", "Print the status line and headers before the body"),
  };
  command.before = OnePath;
  command.action = Curl;
  command.completion = ArgumentThenFlags("PATH");
  return command;
}

}  // namespace zorvit::commands::uaa
