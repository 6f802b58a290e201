// Service credentials: the input's first line is a path, the rest a
// credentials object. The path is resolved in the credentials, and the
// credentials are printed as `service-info` prints them, handed out by a
// binding that a fake cf makes and deletes: whatever they hold, the binding
// and then the app are deleted, once each.

#include <algorithm>

#include "base/exit.h"
#include "commands/helpers/service_info.h"
#include "fuzz_support.h"
#include "global/global.h"
#include "json/json.h"
#include "terminal/ui.h"
#include "terminal/writer.h"

namespace {

using namespace zorvit;

std::string credentials;
std::vector<std::string> deletions;

// The Cloud Controller of a user-provided instance: the binding is made
// before the answer, so no job is waited for.
base::Result<std::string> CloudController(const std::vector<std::string>& args) {
  auto has = [&](const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
  };
  if (has("DELETE")) {
    deletions.push_back(args.at(2));
    return std::string("HTTP/1.1 204 No Content\r\n\r\n\n");
  }
  if (has("POST") && has("/v3/apps")) {
    return std::string(
        "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n\r\n"
        R"({"guid":"a1","name":"x","links":{"self":{"href":"https://api.example.com/v3/apps/a1"}}})"
        "\n");
  }
  if (has("POST")) {
    return std::string(
        "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\n\r\n"
        R"({"guid":"b1","type":"app","links":{"self":{"href":"https://api.example.com/v3/service_credential_bindings/b1"}}})"
        "\n");
  }
  // The binding's details.
  return R"({"credentials":)" + credentials + R"(,"syslog_drain_url":null,"volume_mounts":[]})";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  global::Env().CfHomeDir = fuzz::ScratchDir().string();
  global::Sh.Replace(std::make_unique<fuzz::FuzzShell>(CloudController));
  // The real UI, writing to nowhere: deeply nested credentials print many
  // megabytes of indentation, which a recording UI would keep twice.
  static terminal::DiscardWriter discard;
  global::UI.Replace(terminal::NewUI(-1, discard));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::Text(data, size);
  std::size_t newline = text.find('\n');
  std::string path(text.substr(0, newline));
  credentials = newline == std::string_view::npos ? "" : std::string(text.substr(newline + 1));

  if (auto value = json::Parse(credentials)) {
    (void)commands::helpers::ServiceInfo->ResolveJSONPath(*value, path);
  }
  deletions.clear();
  try {
    commands::helpers::ServiceInfo->PrintFor(cf::Item{"si1", "s1", "/v3/service_instances/s1"});
  } catch (const base::QuietExit&) {
    // Credentials that are no object fail the command, as they should.
  }
  if (deletions != std::vector<std::string>{"/v3/service_credential_bindings/b1", "/v3/apps/a1"}) {
    fuzz::Violated("the binding and the app were not each deleted once, binding first");
  }
  return 0;
}
