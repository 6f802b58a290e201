#pragma once
// Finding a zorvit-uaa service instance with its credentials, and the secret of
// a UAA instance's admin client.

#include <memory>
#include <optional>
#include <string>

#include "base/process_value.h"
#include "cf/curl.h"
#include "cli/context.h"
#include "json/json.h"

namespace zorvit::commands::helpers {

struct UaaInstance {
  cf::Item item;
  // Nothing when the binding carried no credentials.
  std::optional<json::Json> credentials;
};

class UaaInterface {
 public:
  virtual ~UaaInterface() = default;
  // The "admin-secret" flag when not empty, else asked twice without echo
  // ("Admin Client Secret").
  virtual std::string AskForAdminClientSecret(const cli::Context& context) = 0;
  // The zorvit-uaa instance of the current space so named and its credentials.
  // Fails the command with "Zorvit UAA service instance NAME not found", or as
  // ServiceInfo's FetchFor does.
  virtual UaaInstance FetchInstance(const std::string& name) = 0;
};

std::unique_ptr<UaaInterface> NewUaa();

extern base::ProcessValue<UaaInterface> Uaa;

}  // namespace zorvit::commands::helpers
