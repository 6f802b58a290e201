#include <string>
#include <vector>

#include "cf/constants.h"
#include "cf/lookup.h"
#include "commands/createservice/handlers.h"
#include "commands/createservice/steps.h"
#include "commands/helpers/service_info.h"
#include "global/global.h"
#include "terminal/color.h"

namespace zorvit::commands::createservice {
namespace {

// The broker's parameters of a runtime: the issuer it trusts, the zones of the
// services it works on, and the client it acts as on them.
struct AnalyticsRuntimeServiceParameters {
  std::vector<std::string> TrustedIssuers;
  struct {
    std::string Asset;
    std::string Timeseries;
    std::string AnalyticsCatalog;
  } DependentServices;
  struct {
    std::string ID;
    std::string Secret;
  } TrustedClient;
};

// The two inner objects are always written; their members only when set.
json::OrderedJson ToJson(const AnalyticsRuntimeServiceParameters& parameters) {
  auto setIfAny = [](json::OrderedJson& object, const char* key, const std::string& value) {
    if (!value.empty()) object[key] = value;
  };
  json::OrderedJson dependent = json::OrderedJson::object();
  setIfAny(dependent, "zorvitAssetZoneId", parameters.DependentServices.Asset);
  setIfAny(dependent, "zorvitTimeseriesZoneId", parameters.DependentServices.Timeseries);
  setIfAny(dependent, "zorvitAnalyticsCatalogZoneId",
           parameters.DependentServices.AnalyticsCatalog);
  json::OrderedJson trustedClient = json::OrderedJson::object();
  setIfAny(trustedClient, "clientId", parameters.TrustedClient.ID);
  setIfAny(trustedClient, "clientSecret", parameters.TrustedClient.Secret);

  json::OrderedJson object = json::OrderedJson::object();
  object["trustedIssuerIds"] = parameters.TrustedIssuers;
  object["dependentServices"] = std::move(dependent);
  object["trustedClientCredential"] = std::move(trustedClient);
  return object;
}

// The GUID of the one instance so named in the current space, whatever its service.
std::string fetchInstanceGUID(const std::string& name, const std::string& displayName) {
  std::optional<cf::Item> instance = cf::Lookup->InstanceForInstanceName(name);
  if (!instance) {
    global::UI->Failed("%s service instance %s not found", displayName,
                       terminal::EntityNameColor(name));
  }
  return instance->GUID;
}

}  // namespace

// SERVICE PLAN SERVICE_INSTANCE UAA_INSTANCE [ASSET_INSTANCE [TIMESERIES_INSTANCE
// [ANALYTICS_CATALOG_INSTANCE]]]
void createAnalyticsRuntime(const cli::Context& context) {
  cf::Item plan = VerifyServicePlan(context);
  helpers::UaaInstance uaaInstance = VerifyZorvitUaaInstance(context);
  AnalyticsRuntimeServiceParameters parameters;
  parameters.TrustedIssuers = {IssuerID(uaaInstance)};
  OAuthClient client = VerifyClientIDAndSecret(context, uaaInstance.item);

  struct Dependent {
    std::size_t arg;
    const char* displayName;
    std::string* zone;
  };
  const Dependent dependents[] = {
      {kAssetInstanceArg, "Zorvit Asset", &parameters.DependentServices.Asset},
      {kTimeseriesInstanceArg, "Zorvit Timeseries", &parameters.DependentServices.Timeseries},
      {kAnalyticsCatalogInstanceArg, "Zorvit Analytics Catalog",
       &parameters.DependentServices.AnalyticsCatalog},
  };
  bool hasDependents = context.NArg() > dependents[0].arg;
  for (const Dependent& dependent : dependents) {
    if (context.NArg() > dependent.arg) {
      *dependent.zone = fetchInstanceGUID(context.Arg(dependent.arg), dependent.displayName);
    }
  }
  // The runtime acts on the dependent services as an existing client, with its secret.
  if (hasDependents) {
    if (!client.existing) {
      global::UI->Failed("A trusted client is required for the dependent services");
    }
    client.secret = AskForClientSecret(context);
    parameters.TrustedClient.ID = client.id;
    parameters.TrustedClient.Secret = client.secret;
  }

  global::UI->Say("");
  cf::Item instance = InstanceWithParameters(context, plan, ToJson(parameters));
  std::optional<json::Json> credentials = helpers::ServiceInfo->FetchFor(instance);
  std::string scope =
      RequiredText(instance, credentials, cf::constants::ZorvitAnalyticsRuntimeOauthScopes);
  CreateOrUpdateClient(client, uaaInstance.item, {}, {scope});
  FinishServiceInstance(instance, credentials);
}

}  // namespace zorvit::commands::createservice
