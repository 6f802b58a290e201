#include "uaa/curl_library.h"

#include <dlfcn.h>

#include <type_traits>

#include "base/format.h"

namespace zorvit::uaa {
namespace {

constexpr char kLibraryName[] = "libcurl.so.4";

}  // namespace

base::Result<CurlLibrary> OpenCurl(const char* name) {
  // Kept open until the process ends; nothing unloads it.
  void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* reason = dlerror();
    return base::Error{base::Sprintf("Cannot load the HTTPS library %s: %s", name,
                                     reason ? reason : "unknown error")};
  }
  CurlLibrary library{};
  bool complete = true;
  auto bind = [&](auto& slot, const char* symbol) {
    void* address = dlsym(handle, symbol);
    if (!address) complete = false;
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(address);
  };
  bind(library.easyInit, "curl_easy_init");
  bind(library.easyCleanup, "curl_easy_cleanup");
  bind(library.easyReset, "curl_easy_reset");
  bind(library.easySetopt, "curl_easy_setopt");
  bind(library.easyPerform, "curl_easy_perform");
  bind(library.easyGetinfo, "curl_easy_getinfo");
  bind(library.easyStrerror, "curl_easy_strerror");
  bind(library.slistAppend, "curl_slist_append");
  bind(library.slistFreeAll, "curl_slist_free_all");
  CURLcode (*globalInit)(long) = nullptr;
  bind(globalInit, "curl_global_init");
  if (!complete) {
    return base::Error{
        base::Sprintf("Cannot load the HTTPS library %s: a function is missing", name)};
  }
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    return base::Error{base::Sprintf("Cannot initialise the HTTPS library %s", name)};
  }
  return library;
}

base::Result<const CurlLibrary*> LoadCurl() {
  static const base::Result<CurlLibrary> library = OpenCurl(kLibraryName);
  if (!library.ok()) return base::Error{library.error()};
  return &library.value();
}

}  // namespace zorvit::uaa
