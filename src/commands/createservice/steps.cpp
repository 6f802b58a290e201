/*
 * Implements the shared create-service steps: reading the client ID and secret, checking the plan
 * and UAA instance, logging in to the UAA instance, checking the OAuth client, posting the new
 * instance to the Cloud Controller and creating or updating the client. CreateInstanceWithClient
 * chains them so the plan, UAA instance and client are all checked before any instance exists.
 * Credentials are read once after creation and feed both the client's authorities and the final
 * printout.
 */
#include "commands/createservice/steps.h"

#include <algorithm>
#include <utility>

#include "base/format.h"
#include "cf/constants.h"
#include "cf/lookup.h"
#include "cf/lookup_cache.h"
#include "cf/user_info.h"
#include "commands/helpers/service_info.h"
#include "global/global.h"
#include "terminal/color.h"
#include "uaa/token_issuer.h"
#include "uaac/instance.h"
#include "uaac/targets.h"

namespace zorvit::commands::createservice {
namespace {

using terminal::EntityNameColor;

constexpr const char* kServiceInstancesPath = "/v3/service_instances";
// This client ID is used both to find a stored target context and to log in with client
// credentials.
constexpr const char* kAdminClientID = "admin";

// RequiredText, RequiredTextList and UaaText share this text, so each failure names the instance
// and the path.
std::string MissingValue(const cf::Item& instance, const char* what, const std::string& path) {
  return base::Sprintf("The credentials of service instance %s hold no %s at %q",
                       EntityNameColor(instance.Name), what, path);
}

std::optional<json::Json> ValueAt(const std::optional<json::Json>& credentials,
                                  const std::string& path) {
  // Absent credentials count as a missing value, so every required path then fails in the callers.
  if (!credentials) return std::nullopt;
  return helpers::ServiceInfo->ResolveJSONPath(*credentials, path);
}

// The UAA instance's text at `path`. An empty one fails as a missing one does:
// an empty issuer would be trusted for good, an empty URL asked for tokens.
std::string UaaText(const helpers::UaaInstance& uaaInstance, const char* path) {
  std::string text = RequiredText(uaaInstance.item, uaaInstance.credentials, path);
  if (text.empty()) global::UI->Failed("%s", MissingValue(uaaInstance.item, "text", path));
  return text;
}

// Refreshes the cached service instances of the current space.
void RefreshServiceInstances() {
  // The cache is invalidated first so the lookup fetches the space's instances again and includes
  // the new one.
  cf::Cache->InvalidateServiceInstances();
  cf::Lookup->ServiceInstances();  // refills the cache at once
  global::UI->Say("");
}

}  // namespace

std::string AskForClientID(const cli::Context& context) {
  std::string id = context.String("client-id");
  if (id.empty()) id = global::UI->Ask("Client ID");
  // An empty ID would read and update the client list instead of one client.
  if (id.empty()) global::UI->Failed("A client ID is required");
  return id;
}

std::string AskForClientSecret(const cli::Context& context) {
  std::string secret = context.String("client-secret");
  if (!secret.empty()) return secret;
  return global::UI->AskForVerifiedPassword("Client Secret");
}

cf::Item VerifyServicePlan(const cli::Context& context) {
  std::optional<cf::Item> plan =
      cf::Lookup->MarketplaceServicePlanItem(context.Arg(kServiceArg), context.Arg(kPlanArg));
  // Both the service label and the plan name must match a marketplace entry, and either one being
  // wrong gives the same message.
  if (!plan) global::UI->Failed("Service plan not found");
  return std::move(*plan);
}

helpers::UaaInstance VerifyZorvitUaaInstance(const cli::Context& context) {
  return helpers::Uaa->FetchInstance(context.Arg(kUaaInstanceArg));
}

void SetCurrentTarget(const cli::Context& context, const helpers::UaaInstance& uaaInstance) {
  // UaaText fails on an empty URL, so the target lookup and the login below never get one.
  std::string url = UaaText(uaaInstance, cf::constants::ZorvitUaaURI);
  // When no usable stored admin context exists for this URL, the admin secret is asked for and a
  // client-credentials token is fetched.
  if (!uaac::Targets->LookupAndSetCurrent(url, kAdminClientID)) {
    std::string caCert = context.String("ca-cert");
    bool skipSsl = context.Bool("skip-ssl-validation");
    std::string secret = helpers::Uaa->AskForAdminClientSecret(context);
    auto issuer = uaa::TokenIssuerFactory->New(url, kAdminClientID, secret, skipSsl, caCert);
    if (!issuer) global::UI->Failed("%s", issuer.error());
    base::Result<uaa::TokenResponse> token = (*issuer)->ClientCredentialsGrant({});
    if (!token) global::UI->Failed("%s", token.error());
    // The fresh token is stored with the TLS options and this instance's path, so the current
    // target now names this UAA instance.
    uaac::Targets->SetCurrent(url, uaac::InstancePath(uaaInstance.item.GUID), skipSsl, caCert,
                              *token);
  }
  uaac::Targets->PrintCurrent();
}

OAuthClient VerifyClientIDAndSecret(const cli::Context& context, const cf::Item& uaaInstance) {
  uaac::CurrentTarget current = uaac::Targets->GetCurrent();
  // Handlers without an admin login rely on the target already being current. A target left on
  // another UAA instance fails here, before anything is created.
  if (uaaInstance.GUID != current.instance.GUID) {
    global::UI->Failed("Incorrect target UAA, should be %s", EntityNameColor(uaaInstance.Name));
  }
  // The SCIM object is bound to the current target's URL and login context. It is kept in the
  // OAuthClient for the final create or update.
  auto scim = uaa::ScimFactory->New(current.target, current.context);
  if (!scim) global::UI->Failed("%s", scim.error());

  OAuthClient client;
  client.scim = std::move(*scim);
  client.id = AskForClientID(context);
  global::UI->Say("Checking if client %s exists on service instance %s", EntityNameColor(client.id),
                  EntityNameColor(uaaInstance.Name));
  // A failed request is an error. A missing client comes back as an empty optional, which later
  // chooses between create and update.
  auto existing = client.scim->GetClient(client.id);
  if (!existing) global::UI->Failed("%s", existing.error());
  client.existing = std::move(*existing);
  if (client.existing) {
    global::UI->Say("Client %s exists. The required authorities will be added to it.",
                    EntityNameColor(client.id));
  } else {
    global::UI->Say("Client %s does not exist. It will be created with the required authorities.",
                    EntityNameColor(client.id));
    // Only a new client needs a secret here; an existing one keeps its own.
    client.secret = AskForClientSecret(context);
  }
  return client;
}

void SayCreatingServiceInstance(const cli::Context& context) {
  const global::UserInfo& user = cf::CurrentUserInfo();
  global::UI->Say("Creating service instance %s in org %s / space %s as %s",
                  EntityNameColor(context.Arg(kInstanceArg)), EntityNameColor(user.Org),
                  EntityNameColor(user.Space), EntityNameColor(user.Name));
}

cf::Item CreateServiceInstance(const cli::Context& context, const cf::Item& plan,
                               const std::string& parametersJSON) {
  SayCreatingServiceInstance(context);
  const global::UserInfo& user = cf::CurrentUserInfo();
  const std::string& name = context.Arg(kInstanceArg);
  // Each interpolated text is escaped with JSONText, but parametersJSON goes in as it is and must
  // already be a JSON value, such as {"trustedIssuerIds":["x"]}.
  std::string body = base::Sprintf(
      R"({"type":"managed","name":"%s","relationships":{"space":{"data":{"guid":"%s"}},)"
      R"("service_plan":{"data":{"guid":"%s"}}},"parameters":%s})",
      JSONText(name), JSONText(user.SpaceGUID), JSONText(plan.GUID), parametersJSON);
  // The response may carry a job URL, a GUID, both or neither, and each case is handled below.
  auto [created, error] = cf::Curl->PostResource(kServiceInstancesPath, body);
  if (!error.ok()) global::UI->Failed("%s", error.error());
  // An asynchronous creation is waited for, and it fails the command on a job error, before the
  // instance is read.
  if (!created.JobURL.empty()) WaitForCreation(name, created.JobURL);
  std::optional<cf::Item> instance;
  if (!created.GUID.empty()) {
    instance = cf::Curl->GetItemFromResource(created);
  } else {
    // Without a GUID in the response, the instance is found by name in the current space.
    instance = cf::Lookup->InstanceForInstanceName(name);
  }
  // The instance already exists at this point, so the message names the cf command that finds it.
  if (!instance) {
    global::UI->Failed("Service instance %s was created but cannot be found: look for it with %q",
                       EntityNameColor(name), "cf service " + name);
  }
  global::UI->Ok();
  return std::move(*instance);
}

cf::Item InstanceWithTrustedIssuerIDs(const cli::Context& context, const cf::Item& plan,
                                      const helpers::UaaInstance& uaaInstance) {
  // The escaped issuer ID is wrapped as a one-element array. UaaText has already failed on an
  // empty ID.
  return CreateServiceInstance(
      context, plan,
      base::Sprintf(R"({"trustedIssuerIds":["%s"]})", JSONText(IssuerID(uaaInstance))));
}

cf::Item InstanceWithParameters(const cli::Context& context, const cf::Item& plan,
                                const json::OrderedJson& parameters) {
  // Encoding an OrderedJson keeps the keys in insertion order in the body that is sent.
  return CreateServiceInstance(context, plan, json::Encode(parameters));
}

uaa::Client NewClientRecord(const std::string& id, const std::string& secret) {
  uaa::Client client;
  client.ID = id;
  client.Secret = secret;
  client.Scopes = {"uaa.none", "openid"};
  client.GrantTypes = {"authorization_code", "client_credentials", "refresh_token", "password"};
  client.Authorities = {"openid", "uaa.none", "uaa.resource"};
  client.AutoApprove = {"openid"};
  return client;
}

void CreateOrUpdateClient(const OAuthClient& client, const cf::Item& uaaInstance,
                          const std::vector<std::string>& scopes,
                          const std::vector<std::string>& authorities) {
  global::UI->Say("");
  const char* message = client.existing ? "Updating client %s on Zorvit UAA instance %s"
                                        : "Creating client %s on Zorvit UAA instance %s";
  global::UI->Say(message, EntityNameColor(client.id), EntityNameColor(uaaInstance.Name));
  // An existing client starts from its server record, so its other fields are sent back unchanged.
  // A new one starts from NewClientRecord with the secret asked for earlier.
  uaa::Client record =
      client.existing ? *client.existing : NewClientRecord(client.id, client.secret);
  // Appended as they come: what the client already holds is sent again.
  record.Scopes.insert(record.Scopes.end(), scopes.begin(), scopes.end());
  record.Authorities.insert(record.Authorities.end(), authorities.begin(), authorities.end());
  // If either call fails, the command ends while the new instance stays.
  base::Status error =
      client.existing ? client.scim->PutClient(record) : client.scim->CreateClient(record);
  if (!error.ok()) global::UI->Failed("%s", error.error());
  global::UI->Ok();
}

void FinishServiceInstance(const cf::Item& instance) {
  RefreshServiceInstances();
  // This overload fetches the credentials itself. The other one prints credentials already read,
  // which saves a second fetch.
  helpers::ServiceInfo->PrintFor(instance);
}

void FinishServiceInstance(const cf::Item& instance, const std::optional<json::Json>& credentials) {
  RefreshServiceInstances();
  helpers::ServiceInfo->PrintFetched(instance, credentials);
}

void CreateInstanceWithClient(const cli::Context& context, AdminLogin login,
                              const AuthoritiesFrom& authoritiesFrom) {
  cf::Item plan = VerifyServicePlan(context);
  helpers::UaaInstance uaaInstance = VerifyZorvitUaaInstance(context);
  // Only kYes handlers switch the current UAA target here. The others depend on it already naming
  // this instance, which VerifyClientIDAndSecret checks.
  if (login == AdminLogin::kYes) SetCurrentTarget(context, uaaInstance);
  OAuthClient client = VerifyClientIDAndSecret(context, uaaInstance.item);
  global::UI->Say("");
  // The instance is created before the client is touched, so a failing client update leaves the
  // instance in place.
  cf::Item instance = InstanceWithTrustedIssuerIDs(context, plan, uaaInstance);
  // Absent credentials still reach authoritiesFrom, whose RequiredText or RequiredTextList calls
  // then fail.
  std::optional<json::Json> credentials = helpers::ServiceInfo->FetchFor(instance);
  std::vector<std::string> authorities = authoritiesFrom(instance, credentials);
  CreateOrUpdateClient(client, uaaInstance.item, {}, authorities);
  FinishServiceInstance(instance, credentials);
}

std::string RequiredText(const cf::Item& instance, const std::optional<json::Json>& credentials,
                         const std::string& path) {
  std::optional<json::Json> value = ValueAt(credentials, path);
  // A number, object or null at the path fails like a missing value does, but an empty string
  // passes.
  if (!value || !value->is_string()) global::UI->Failed("%s", MissingValue(instance, "text", path));
  return value->get<std::string>();
}

std::vector<std::string> RequiredTextList(const cf::Item& instance,
                                          const std::optional<json::Json>& credentials,
                                          const std::string& path) {
  std::optional<json::Json> value = ValueAt(credentials, path);
  auto isText = [](const json::Json& element) { return element.is_string(); };
  // Every element must be a string. An array like ["a",1] fails, while an empty array passes and
  // yields no entries.
  if (!value || !value->is_array() || !std::all_of(value->begin(), value->end(), isText)) {
    global::UI->Failed("%s", MissingValue(instance, "list of texts", path));
  }
  return value->get<std::vector<std::string>>();
}

std::string JSONText(const std::string& text) {
  return json::EscapeStringContent(text);
}

std::string IssuerID(const helpers::UaaInstance& uaaInstance) {
  return UaaText(uaaInstance, cf::constants::ZorvitUaaIssuerID);
}

}  // namespace zorvit::commands::createservice
