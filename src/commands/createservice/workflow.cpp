#include <string>
#include <vector>

#include "base/format.h"
#include "cf/constants.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"
#include "commands/helpers/service_info.h"
#include "global/global.h"

namespace zorvit::commands::createservice {
namespace {

// The broker's parameters of a workflow instance: the issuer it trusts and the
// client it acts as.
struct WorkflowParameters {
  std::vector<std::string> TrustedIssuers;
  std::string ClientID;
  std::string ClientSecret;
};

json::OrderedJson ToJson(const WorkflowParameters& parameters) {
  json::OrderedJson object = json::OrderedJson::object();
  object["trustedIssuerIds"] = parameters.TrustedIssuers;
  object["clientId"] = parameters.ClientID;
  object["clientSecret"] = parameters.ClientSecret;
  return object;
}

}  // namespace

void createWorkflow(const cli::Context& context) {
  cf::Item plan = VerifyServicePlan(context);
  helpers::UaaInstance uaaInstance = VerifyZorvitUaaInstance(context);
  WorkflowParameters parameters;
  parameters.TrustedIssuers = {IssuerID(uaaInstance)};
  OAuthClient client = VerifyClientIDAndSecret(context, uaaInstance.item);
  // The broker needs the secret of an existing client too (a new one's was asked already).
  if (client.existing) client.secret = AskForClientSecret(context);
  parameters.ClientID = client.id;
  parameters.ClientSecret = client.secret;

  global::UI->Say("");
  cf::Item instance = InstanceWithParameters(context, plan, ToJson(parameters));
  std::optional<json::Json> credentials = helpers::ServiceInfo->FetchFor(instance);
  std::string zone = RequiredText(instance, credentials, cf::constants::WorkflowHTTPHeaderValue);
  CreateOrUpdateClient(client, uaaInstance.item, {"azuqua.zones.read"},
                       {base::Sprintf("azuqua.zones.%s.user", zone)});
  FinishServiceInstance(instance, credentials);
}

}  // namespace zorvit::commands::createservice
