#pragma once
// Random identifiers.

#include <string>

namespace zorvit::base {

// A random (version 4) UUID in its canonical form: 36 characters, lower-case
// hexadecimal with hyphens after the 8th, 12th, 16th and 20th digit.
std::string NewUUID();

}  // namespace zorvit::base
