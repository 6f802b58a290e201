/*
 * Loads a shared library with dlopen and finds its functions with dlsym, putting the loader's
 * reason into the error. Complete reports whether every Bind found its function.
 */
#include "base/shared_library.h"

#include <dlfcn.h>

#include <utility>

#include "base/format.h"

namespace zorvit::base {

Result<SharedLibrary> SharedLibrary::Open(const std::string& name, const std::string& kind) {
  // RTLD_NOW makes the loader resolve the library's references when it opens, so a failure appears
  // here and not at a later call.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    return Error{Sprintf("Cannot load the %s library %s: %s", kind, name,
                         reason ? reason : "unknown error")};
  }
  return SharedLibrary(handle, name, kind);
}

Status SharedLibrary::Complete() const {
  if (complete_) return Ok();
  return Error{Sprintf("Cannot load the %s library %s: a function is missing", kind_, name_)};
}

void* SharedLibrary::Find(const char* symbol) const {
  return dlsym(handle_, symbol);
}

}  // namespace zorvit::base
