#include "cf/constants.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"

namespace zorvit::commands::createservice {

// The client may both ingest and query: the ingest scopes, then the query scopes.
void createTimeseries(const cli::Context& context) {
  CreateInstanceWithClient(
      context, AdminLogin::kNo, [](const cf::Item& instance, const auto& credentials) {
        std::vector<std::string> authorities = RequiredTextList(
            instance, credentials, cf::constants::ZorvitTimeseriesIngestOauthScopes);
        std::vector<std::string> query = RequiredTextList(
            instance, credentials, cf::constants::ZorvitTimeseriesQueryOauthScopes);
        authorities.insert(authorities.end(), query.begin(), query.end());
        return authorities;
      });
}

}  // namespace zorvit::commands::createservice
