/*
 * Finds a zorvit-uaa instance by name and reads its credentials through ServiceInfo, and picks the
 * admin client secret from a flag or a prompt.
 */
#include "commands/helpers/uaa.h"

#include "cf/lookup.h"
#include "commands/helpers/service_info.h"
#include "global/global.h"
#include "terminal/color.h"

namespace zorvit::commands::helpers {
namespace {

class uaa : public UaaInterface {
 public:
  // A non-empty "admin-secret" flag wins; an empty one counts as not given and leads to the
  // prompt.
  std::string AskForAdminClientSecret(const cli::Context& context) override {
    std::string secret = context.String("admin-secret");
    if (!secret.empty()) return secret;
    return global::UI->AskForVerifiedPassword("Admin Client Secret");
  }

  UaaInstance FetchInstance(const std::string& name) override {
    std::optional<cf::Item> instance = cf::Lookup->ZorvitUaaInstanceItem(name);
    if (!instance) {
      global::UI->Failed("Zorvit UAA service instance %s not found",
                         terminal::EntityNameColor(name));
    }
    // The credentials are read at once, so every FetchInstance call makes and deletes a temporary
    // app and binding.
    return {*instance, ServiceInfo->FetchFor(*instance)};
  }
};

}  // namespace

std::unique_ptr<UaaInterface> NewUaa() {
  return std::make_unique<uaa>();
}

base::ProcessValue<UaaInterface> Uaa{&NewUaa};

}  // namespace zorvit::commands::helpers
