/*
 * Creates a zorvit-analytics-catalog instance without an admin login and grants the OAuth client
 * the single scope text its new credentials hold at the catalog scopes path.
 */
#include "cf/constants.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"

namespace zorvit::commands::createservice {

void createAnalyticsCatalog(const cli::Context& context) {
  CreateInstanceWithClient(
      context, AdminLogin::kNo, [](const cf::Item& instance, const auto& credentials) {
        return std::vector<std::string>{
            RequiredText(instance, credentials, cf::constants::ZorvitAnalyticsCatalogOauthScopes)};
      });
}

}  // namespace zorvit::commands::createservice
