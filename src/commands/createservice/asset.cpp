/*
 * Creates a zorvit-asset instance without an admin login and grants the OAuth client the one
 * authority its new credentials hold at the asset scopes path.
 */
#include "cf/constants.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"

namespace zorvit::commands::createservice {

void createAsset(const cli::Context& context) {
  CreateInstanceWithClient(
      context, AdminLogin::kNo, [](const cf::Item& instance, const auto& credentials) {
        return std::vector<std::string>{
            RequiredText(instance, credentials, cf::constants::ZorvitAssetOauthScopes)};
      });
}

}  // namespace zorvit::commands::createservice
