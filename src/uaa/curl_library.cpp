/*
 * Loads libcurl on first use, binds its easy-interface and header-list entry points and runs
 * curl_global_init before handing them out. LoadCurl keeps the outcome in a function-local static,
 * so the library is opened and initialised at most once per process and a failure is not retried.
 */
#include "uaa/curl_library.h"

#include "base/format.h"
#include "base/shared_library.h"

namespace zorvit::uaa {
namespace {

constexpr char kLibraryName[] = "libcurl.so.4";

}  // namespace

base::Result<CurlLibrary> OpenCurl(const char* name) {
  auto opened = base::SharedLibrary::Open(name, "HTTPS");
  if (!opened) return base::Error{opened.error()};
  base::SharedLibrary& shared = *opened;
  CurlLibrary library{};
  shared.Bind(library.easyInit, "curl_easy_init");
  shared.Bind(library.easyCleanup, "curl_easy_cleanup");
  shared.Bind(library.easyReset, "curl_easy_reset");
  shared.Bind(library.easySetopt, "curl_easy_setopt");
  shared.Bind(library.easyPerform, "curl_easy_perform");
  shared.Bind(library.easyGetinfo, "curl_easy_getinfo");
  shared.Bind(library.easyStrerror, "curl_easy_strerror");
  shared.Bind(library.slistAppend, "curl_slist_append");
  shared.Bind(library.slistFreeAll, "curl_slist_free_all");
  // curl_global_init is needed only while loading, so it is bound to a local rather than kept in
  // CurlLibrary.
  CURLcode (*globalInit)(long) = nullptr;
  shared.Bind(globalInit, "curl_global_init");
  if (base::Status complete = shared.Complete(); !complete.ok()) {
    return base::Error{complete.error()};
  }
  // It runs only after Complete succeeds, so it is never called through an unbound pointer.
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
