// The token endpoint's answer to a grant, and the claims of the token in it.

#include "fuzz_support.h"
#include "uaa/token_response.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvit;
  auto response = uaa::DecodeTokenResponse(fuzz::Text(data, size));
  if (response) {
    (void)response->IsValid();
    (void)response->GetAccessToken();
  }
  return 0;
}
