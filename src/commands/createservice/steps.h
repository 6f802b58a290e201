#pragma once
// The steps every create-service handler is made of: reading the client ID and
// secret, checking the plan and the UAA instance, logging in to the UAA
// instance as its admin client, checking the OAuth client, creating the service
// instance, and giving the OAuth client what the new service needs.
//
// A step that cannot go on fails the command (UI Failed: FAILED, the reason,
// status 1). No step undoes an earlier one: an instance already created stays.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cf/curl.h"
#include "cli/context.h"
#include "commands/helpers/uaa.h"
#include "json/json.h"
#include "uaa/client.h"
#include "uaa/scim.h"

namespace zorvit::commands::createservice {

// Places of the positional arguments.
inline constexpr std::size_t kServiceArg = 0;
inline constexpr std::size_t kPlanArg = 1;
inline constexpr std::size_t kInstanceArg = 2;
inline constexpr std::size_t kUaaInstanceArg = 3;
// The instances an analytics runtime depends on, each optional.
inline constexpr std::size_t kAssetInstanceArg = 4;
inline constexpr std::size_t kTimeseriesInstanceArg = 5;
inline constexpr std::size_t kAnalyticsCatalogInstanceArg = 6;

// The OAuth client a handler sets up, as VerifyClientIDAndSecret found it.
struct OAuthClient {
  std::string id;
  // Empty for a client that exists already.
  std::string secret;
  // The record the server holds; none for a client still to be created.
  std::optional<zorvit::uaa::Client> existing;
  // Bound to the current UAA target and context.
  std::unique_ptr<zorvit::uaa::Scim> scim;
};

// The "client-id" flag when not empty, else asked ("Client ID"); fails when
// it is still empty.
std::string AskForClientID(const cli::Context& context);

// The "client-secret" flag when not empty, else asked twice without echo ("Client Secret").
std::string AskForClientSecret(const cli::Context& context);

// The plan PLAN of the service SERVICE; fails with "Service plan not found".
cf::Item VerifyServicePlan(const cli::Context& context);

// The zorvit-uaa instance UAA_INSTANCE and its credentials; fails as FetchInstance does.
helpers::UaaInstance VerifyZorvitUaaInstance(const cli::Context& context);

// Makes the UAA instance the current UAA target: its stored "admin" context when
// there is one whose token has not expired (it is reused as it is), else a
// fresh client-credentials login as "admin", stored in the targets store.
// Prints the current target.
void SetCurrentTarget(const cli::Context& context, const helpers::UaaInstance& uaaInstance);

// Checks that the current UAA target is `uaaInstance`, takes the client ID, and
// reads the client; asks for a secret only when the client does not exist.
OAuthClient VerifyClientIDAndSecret(const cli::Context& context, const cf::Item& uaaInstance);

// "Creating service instance NAME in org ORG / space SPACE as USER".
void SayCreatingServiceInstance(const cli::Context& context);

// Says "Creating service instance ...", creates SERVICE_INSTANCE of `plan` in
// the current space with `parametersJSON` (a JSON text) as the broker's
// parameters, and says OK; fails with the Cloud Controller's or cf's error.
cf::Item CreateServiceInstance(const cli::Context& context, const cf::Item& plan,
                               const std::string& parametersJSON);

// Waits for the creation of the service instance `name` going on in the
// job at `jobPath`. On a terminal a line of progress shows the polls. Fails
// with the job's error details when it fails, and naming "cf service NAME"
// when it outlasts 30 minutes or cannot be followed; an interruption stops
// the wait only: the user hears that the creation goes on and how to follow
// it, and the command ends with 128 + the signal's number.
void WaitForCreation(const std::string& name, const std::string& jobPath);

// Creates SERVICE_INSTANCE of `plan` trusting the UAA instance's "issuerId".
cf::Item InstanceWithTrustedIssuerIDs(const cli::Context& context, const cf::Item& plan,
                                      const helpers::UaaInstance& uaaInstance);

// Creates SERVICE_INSTANCE of `plan` with `parameters` as the broker's parameters.
cf::Item InstanceWithParameters(const cli::Context& context, const cf::Item& plan,
                                const json::OrderedJson& parameters);

// Creates the client (starting from NewClientRecord) or updates the existing
// one, with `scopes` and `authorities` appended to what it holds.
void CreateOrUpdateClient(const OAuthClient& client, const cf::Item& uaaInstance,
                          const std::vector<std::string>& scopes,
                          const std::vector<std::string>& authorities);

// The record of a client that does not exist yet, before the service's additions.
zorvit::uaa::Client NewClientRecord(const std::string& id, const std::string& secret);

// The closing steps of every handler: refreshes the cached service instances of
// the current space, then prints the new instance's credentials.
void FinishServiceInstance(const cf::Item& instance);
// The same, printing `credentials` that were read from the new instance before.
void FinishServiceInstance(const cf::Item& instance, const std::optional<json::Json>& credentials);

// Whether a handler logs in to the UAA instance as its admin client first.
enum class AdminLogin { kNo, kYes };

// The authorities the OAuth client receives, read from the new instance's credentials.
using AuthoritiesFrom = std::function<std::vector<std::string>(
    const cf::Item& instance, const std::optional<json::Json>& credentials)>;

// The course of a handler whose new instance trusts the UAA instance's issuer
// and whose OAuth client receives `authoritiesFrom` the new instance (no
// scopes): plan and UAA instance checked, admin login when asked for, client
// checked, instance created, client created or updated, closing steps.
void CreateInstanceWithClient(const cli::Context& context, AdminLogin login,
                              const AuthoritiesFrom& authoritiesFrom);

// The text at `path` of the credentials of `instance` (`credentials`); fails
// naming the instance and the path when there is no text there.
std::string RequiredText(const cf::Item& instance, const std::optional<json::Json>& credentials,
                         const std::string& path);

// The list of texts at `path`, failing likewise when it is no array of texts.
std::vector<std::string> RequiredTextList(const cf::Item& instance,
                                          const std::optional<json::Json>& credentials,
                                          const std::string& path);

// `text` escaped for a place between quotation marks in a JSON body: a name
// holding a quotation mark cannot change the body's shape.
std::string JSONText(const std::string& text);

// The issuer ID of the UAA instance ("issuerId" of its credentials); fails
// when it is missing or empty.
std::string IssuerID(const helpers::UaaInstance& uaaInstance);

}  // namespace zorvit::commands::createservice
