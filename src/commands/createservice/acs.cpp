/*
 * Creates a zorvit-acs instance, logging in to the UAA instance as its admin client first, and
 * grants the OAuth client ACS authorities.
 */
#include "cf/constants.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"

namespace zorvit::commands::createservice {

void createAcs(const cli::Context& context) {
  CreateInstanceWithClient(
      context, AdminLogin::kYes, [](const cf::Item& instance, const auto& credentials) {
        // Four fixed policy and attribute authorities come first, then the text the new instance's
        // credentials hold at the ACS scopes path. A missing text fails the command.
        return std::vector<std::string>{
            "acs.policies.read",
            "acs.policies.write",
            "acs.attributes.read",
            "acs.attributes.write",
            RequiredText(instance, credentials, cf::constants::ZorvitAcsOauthScopes),
        };
      });
}

}  // namespace zorvit::commands::createservice
