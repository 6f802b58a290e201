// Token claims decoding. An input starting with '{' is a claims object and is
// put in the middle segment of a token; any other input is the token itself.

#include "base/base64.h"
#include "fuzz_support.h"
#include "uaa/token_claims.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zorvit;
  std::string input(fuzz::Text(data, size));
  std::string token = input.starts_with("{") ? base::EncodeBase64URL(R"({"alg":"HS256"})") + "." +
                                                   base::EncodeBase64URL(input) + ".c2ln"
                                             : input;
  auto claims = uaa::TokenClaimsFactory->New(token);
  if (claims) {
    (void)claims->IsValid();
    (void)claims->IsValidAt(1797423570);
  }
  (void)uaa::DecodeSegment(input);
  return 0;
}
