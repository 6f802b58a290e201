#pragma once
// libcurl, opened on first use: commands that never talk to a UAA server do
// not pay for loading it and its TLS stack. Only the HTTP client includes this.

#include <curl/curl.h>

#include "base/result.h"

namespace zorvit::uaa {

// The few libcurl entry points the HTTP client uses.
struct CurlLibrary {
  CURL* (*easyInit)();
  void (*easyCleanup)(CURL*);
  void (*easyReset)(CURL*);
  CURLcode (*easySetopt)(CURL*, CURLoption, ...);
  CURLcode (*easyPerform)(CURL*);
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
  const char* (*easyStrerror)(CURLcode);
  curl_slist* (*slistAppend)(curl_slist*, const char*);
  void (*slistFreeAll)(curl_slist*);
};

// libcurl ("libcurl.so.4"), loaded and initialised once per process; an error
// naming the library when it cannot be loaded.
base::Result<const CurlLibrary*> LoadCurl();

// Opens the shared library `name` and binds the entry points (LoadCurl's work).
base::Result<CurlLibrary> OpenCurl(const char* name);

}  // namespace zorvit::uaa
