#pragma once
// Base64: the standard form (HTTP Basic credentials) and the URL-safe one
// (access token segments, cache directory names).

#include <string>
#include <string_view>

#include "base/result.h"

namespace zorvit::base {

// The standard alphabet with "=" padding (RFC 4648 section 4).
std::string EncodeBase64(std::string_view bytes);

// The URL-safe alphabet ("-" and "_"), without padding, as token segments are written.
std::string EncodeBase64URL(std::string_view bytes);

// Decodes the URL-safe alphabet with padding required; an error for any other
// character, a wrong length or misplaced padding.
base::Result<std::string> DecodeBase64URL(std::string_view text);

}  // namespace zorvit::base
