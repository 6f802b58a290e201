#pragma once
// A process-wide service value: an interface with one real implementation,
// made on first use (so start-up pays only for what a command touches) and
// replaceable as a whole by tests.

#include <memory>
#include <utility>

namespace zorvit::base {

template <class Interface>
class ProcessValue {
 public:
  using Factory = std::unique_ptr<Interface> (*)();

  constexpr explicit ProcessValue(Factory factory) : factory_(factory) {}
  ProcessValue(const ProcessValue&) = delete;
  ProcessValue& operator=(const ProcessValue&) = delete;

  Interface& operator*() { return *get(); }
  Interface* operator->() { return get(); }
  Interface* get() {
    if (!value_) value_ = factory_();
    return value_.get();
  }

  // Puts `value` in place of the current implementation; returns the old one.
  std::unique_ptr<Interface> Replace(std::unique_ptr<Interface> value) {
    return std::exchange(value_, std::move(value));
  }

 private:
  Factory factory_;
  std::unique_ptr<Interface> value_;
};

// Restores a process value when a test's scope ends.
template <class Interface>
class ScopedReplace {
 public:
  ScopedReplace(ProcessValue<Interface>& slot, std::unique_ptr<Interface> value)
      : slot_(slot), previous_(slot.Replace(std::move(value))) {}
  ~ScopedReplace() { slot_.Replace(std::move(previous_)); }
  ScopedReplace(const ScopedReplace&) = delete;
  ScopedReplace& operator=(const ScopedReplace&) = delete;

 private:
  ProcessValue<Interface>& slot_;
  std::unique_ptr<Interface> previous_;
};

}  // namespace zorvit::base
