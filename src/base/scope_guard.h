#pragma once
// Runs a clean-up when the scope ends, also while an exception unwinds it.

#include <utility>

namespace zorvit::base {

template <class CleanUp>
class ScopeGuard {
 public:
  explicit ScopeGuard(CleanUp cleanUp) : cleanUp_(std::move(cleanUp)) {}
  ~ScopeGuard() { cleanUp_(); }
  ScopeGuard(const ScopeGuard&) = delete;
  ScopeGuard& operator=(const ScopeGuard&) = delete;

 private:
  CleanUp cleanUp_;
};

}  // namespace zorvit::base
