#pragma once
// A request of the caller's choosing to a UAA server's own API, for the parts
// that have no client of their own: it carries the context's token, so it
// only ever goes to the target's address, and its answer is handed back raw.

#include <memory>
#include <string>

#include "base/process_value.h"
#include "base/result.h"
#include "uaa/http.h"
#include "uaa/target.h"

namespace zorvit::uaa {

class ApiClient {
 public:
  virtual ~ApiClient() = default;
  // Sends `method` on the base URL followed by `path` (with its query), the
  // given headers, then Authorization from the context (it replaces a given
  // one); redirects are not followed. The answer whatever its status; an error
  // for a path that CheckApiPath refuses or when no answer arrived.
  virtual base::Result<HttpResponse> Send(const std::string& method, const std::string& path,
                                          const Headers& headers,
                                          const std::optional<std::string>& body) = 0;
};

class ApiClientFactoryInterface {
 public:
  virtual ~ApiClientFactoryInterface() = default;
  // A client for `target` sending `context`'s token; sends nothing. Fails when
  // the CA file cannot be read (verification on and a file given).
  virtual base::Result<std::unique_ptr<ApiClient>> New(const Target& target,
                                                       const Context& context) = 0;
};

extern base::ProcessValue<ApiClientFactoryInterface> ApiClientFactory;

// Refuses what is not a path on the target itself (a full URL, or anything
// not beginning with "/"): the token must not reach another address.
base::Status CheckApiPath(const std::string& path);

}  // namespace zorvit::uaa
