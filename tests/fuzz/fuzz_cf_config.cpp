// The cf tool's .cf/config.json as the current target is read from it (the
// access token's claims included), in a cf home of the fuzzing process.

#include "base/exit.h"
#include "cf/user_info.h"
#include "fakes/fake_ui.h"
#include "fuzz_support.h"
#include "global/global.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvit::global::Env().CfHomeDir = zorvit::fuzz::ScratchDir().string();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvit;
  fuzz::WriteScratchFile(".cf/config.json", fuzz::Text(data, size));
  base::ScopedReplace<terminal::UI> ui(global::UI, std::make_unique<fakes::FakeUI>());
  global::CurrentUserInfo().reset();
  try {
    const global::UserInfo& user = cf::CurrentUserInfo();
    if (user.IsValid()) (void)(user.GetAPIHash() + user.GetOrgHash() + user.GetSpaceHash());
  } catch (const base::QuietExit&) {
    // An invalid file ends the command, as it should.
  }
  return 0;
}
