#pragma once
// Reads a service instance's credentials by binding it for a moment to a
// throw-away application, prints them, and picks values out of them.

#include <memory>
#include <optional>
#include <string>

#include "base/process_value.h"
#include "cf/curl.h"
#include "json/json.h"

namespace zorvit::commands::helpers {

class ServiceInfoInterface {
 public:
  virtual ~ServiceInfoInterface() = default;
  // The credentials of `instance`'s binding; nothing when the binding has none.
  // Fails the command (UI Failed) with "Unable to get info for service instance
  // NAME" when the application or the binding cannot be made. The application
  // and binding are deleted on every way out.
  virtual std::optional<json::Json> FetchFor(const cf::Item& instance) = 0;
  // Says "Getting info for service instance NAME", then the credentials as indented JSON.
  virtual void PrintFor(const cf::Item& instance) = 0;
  // The same with `credentials` that FetchFor read a moment ago: each read
  // makes and deletes an app and a binding, and waits for the platform.
  virtual void PrintFetched(const cf::Item& instance,
                            const std::optional<json::Json>& credentials) = 0;
  // The value at `path` (member names separated by "/") in `data`; nothing when
  // a key misses, a value on the way is no object, or the value is null.
  virtual std::optional<json::Json> ResolveJSONPath(const json::Json& data,
                                                    const std::string& path) = 0;
};

std::unique_ptr<ServiceInfoInterface> NewServiceInfo();

extern base::ProcessValue<ServiceInfoInterface> ServiceInfo;

}  // namespace zorvit::commands::helpers
