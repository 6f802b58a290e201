#pragma once
// Sets colouring on or off for one test and turns it off again afterwards.

#include "terminal/color.h"

namespace zorvit::terminal {

class ColorGuard {
 public:
  explicit ColorGuard(bool on) { SetColorEnabledForTesting(on); }
  ~ColorGuard() { SetColorEnabledForTesting(false); }
  ColorGuard(const ColorGuard&) = delete;
  ColorGuard& operator=(const ColorGuard&) = delete;
};

}  // namespace zorvit::terminal
