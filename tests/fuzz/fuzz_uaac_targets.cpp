// uaac.json: decoded, encoded again (which must be stable), and printed as
// `uaa targets` and `uaa target` print it, with every target's service
// instance answered by a fake cf.

#include "base/exit.h"
#include "fakes/fake_ui.h"
#include "fuzz_support.h"
#include "global/global.h"
#include "uaac/targets_file.h"
#include "uaac/targets_printer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace zorvit;
  global::Sh.Replace(std::make_unique<fuzz::FuzzShell>(
      [](const std::vector<std::string>& args) -> base::Result<std::string> {
        if (args.size() < 2 || args[1].empty()) return base::Error{"no such instance"};
        return std::string(R"({"metadata":{"guid":"g1","url":"/v2/service_instances/g1"},)"
                           R"("entity":{"name":"uaa1"}})");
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
