#pragma once
// A shared library opened on first use rather than linked, so that only the
// commands that need it pay for loading it. It stays open until the process
// ends; nothing unloads it.

#include <string>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace zorvit::base {

class SharedLibrary {
 public:
  // Opens `name` (a soname such as "libcurl.so.4"); the error says "Cannot
  // load the KIND library NAME: " and the loader's reason.
  static Result<SharedLibrary> Open(const std::string& name, const std::string& kind);

  // Points `slot` at the function `symbol`; null, and the library
  // incomplete, when it has none.
  template <class Function>
  void Bind(Function& slot, const char* symbol) {
    void* address = Find(symbol);
    if (address == nullptr) complete_ = false;
    slot = reinterpret_cast<std::remove_reference_t<Function>>(address);
  }

  // No error when every Bind found its function; else "Cannot load the KIND
  // library NAME: a function is missing".
  Status Complete() const;

 private:
  SharedLibrary(void* handle, std::string name, std::string kind)
      : handle_(handle), name_(std::move(name)), kind_(std::move(kind)) {}
  void* Find(const char* symbol) const;

  void* handle_;
  std::string name_;
  std::string kind_;
  bool complete_ = true;
};

}  // namespace zorvit::base
