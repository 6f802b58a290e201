// The cache time-outs file: read, applied to the cache kinds, and merged with
// a new time-out on save. It lives in a configuration directory of the
// fuzzing process.

#include "cf/cache_config.h"
#include "cf/caches.h"
#include "fuzz_support.h"
#include "global/global.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvit::global::Env().ConfigDir = (zorvit::fuzz::ScratchDir() / ".zorvit").string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvit;
  static const std::vector<cf::CacheType> kDefaults = cf::Caches();
  std::string_view text = fuzz::Text(data, size);

  fuzz::WriteScratchFile(".zorvit/cache_config", text);
  cf::ApplySavedTimeouts();
  cf::Caches() = kDefaults;

  fuzz::WriteScratchFile(".zorvit/cache_config", text);
  std::optional<cf::Timeouts> stored = cf::ReadConfigFile();
  // What was stored stays, beside the new time-out, when one more is saved.
  fuzz::WriteScratchFile(".zorvit/cache_config", text);
  cf::SaveTimeouts({{"apps", 42}});
  cf::Timeouts expected = stored.value_or(cf::Timeouts{});
  expected["apps"] = 42;
  if (cf::ReadConfigFile() != expected) fuzz::Violated("saved time-outs read back differently");
  return 0;
}
