// uaac.json: decoded, encoded again (which must be stable), and printed as
// `uaa targets` and `uaa target` print it, with every target's service
// instance answered by a fake cf. Whatever a target's cf_url holds, the
// instance is asked for by the GUID it ends in, as one v3 path segment.

#include "base/exit.h"
#include "fakes/fake_ui.h"
#include "fuzz_support.h"
#include "global/global.h"
#include "uaac/targets_file.h"
#include "uaac/targets_printer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace zorvit;
  // No cf target in the scratch HOME: nothing is cached, nothing of the user's read.
  global::Env().CfHomeDir = fuzz::ScratchDir().string();
  global::Env().ConfigDir = (fuzz::ScratchDir() / ".zorvit").string();
  global::Sh.Replace(std::make_unique<fuzz::FuzzShell>(
      [](const std::vector<std::string>& args) -> base::Result<std::string> {
        const std::string prefix = "/v3/service_instances/";
        if (args.size() != 2 || args[1].rfind(prefix, 0) != 0 ||
            args[1].find('/', prefix.size()) != std::string::npos) {
          fuzz::Violated("an instance was asked for by other than its v3 path");
        }
        return std::string(
            R"({"guid":"g1","name":"uaa1","type":"managed",)"
            R"("links":{"self":{"href":"https://api.example.com/v3/service_instances/g1"}}})");
      }));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvit;
  auto targets = uaac::DecodeTargets(fuzz::Text(data, size));
  if (!targets) return 0;
  std::string encoded = uaac::EncodeTargets(*targets);
  auto again = uaac::DecodeTargets(encoded);
  if (!again || uaac::EncodeTargets(*again) != encoded) {
    fuzz::Violated("targets read back differently");
  }
  base::ScopedReplace<terminal::UI> ui(global::UI, std::make_unique<fakes::FakeUI>());
  uaac::PrintTargets(*targets);
  uaac::PrintCurrentTarget(*targets);
  return 0;
}
