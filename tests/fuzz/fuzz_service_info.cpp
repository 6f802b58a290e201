// Service credentials: the input's first line is a path, the rest a
// credentials object. The path is resolved in the credentials, and the
// credentials are printed as `service-info` prints them, handed out by a
// binding that a fake cf makes and deletes.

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

base::Result<std::string> CloudController(const std::vector<std::string>& args) {
  bool post = args.size() > 3 && args[3] == "POST";
  if (args.size() < 2 || !post) return std::string();  // the deletions
  if (args[1] == "/v2/apps") {
    return std::string(R"({"metadata":{"guid":"a1","url":"/v2/apps/a1"},"entity":{"name":"x"}})");
  }
  return R"({"metadata":{"guid":"b1","url":"/v2/service_bindings/b1"},"entity":{"credentials":)" +
         credentials + "}}";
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
  try {
    commands::helpers::ServiceInfo->PrintFor(cf::Item{"si1", "s1", "/v2/service_instances/s1"});
  } catch (const base::QuietExit&) {
    // Credentials that are no object fail the command, as they should.
  }
  return 0;
}
