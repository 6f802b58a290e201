/*
 * Builds the JSON body of each account change and sends it through the SCIM client's Request,
 * returning only the error. IDs are path-escaped into the user and client-secret paths.
 */
#include "uaa/scim_accounts.h"

#include "base/url_encoding.h"

namespace zorvit::uaa {
namespace {

std::string UserPath(const std::string& userID) {
  return "/Users/" + base::PathEscape(userID);
}

std::string ClientSecretPath(const std::string& clientID) {
  return "/oauth/clients/" + base::PathEscape(clientID) + "/secret";
}

}  // namespace

base::Status ChangeClientSecret(Scim& scim, const std::string& clientID,
                                const std::string& secret) {
  json::OrderedJson body = {{"clientId", clientID}, {"secret", secret}};
  return scim.Request("PUT", ClientSecretPath(clientID), body, {}).error;
}

base::Status RotateClientSecret(Scim& scim, const std::string& clientID, SecretRotation step,
                                const std::string& secret) {
  json::OrderedJson body = {{"clientId", clientID}};
  // kDeleteOld sends no secret member, whatever `secret` holds.
  if (step == SecretRotation::kAdd) {
    body["secret"] = secret;
    body["changeMode"] = "ADD";
  } else {
    body["changeMode"] = "DELETE";
  }
  return scim.Request("PUT", ClientSecretPath(clientID), body, {}).error;
}

base::Status ChangeUserPassword(Scim& scim, const std::string& userID,
                                const std::string& password) {
  json::OrderedJson body = {{"password", password}};
  return scim.Request("PUT", UserPath(userID) + "/password", body, {}).error;
}

base::Status ChangeOwnPassword(Scim& scim, const std::string& userID,
                               const std::string& oldPassword, const std::string& password) {
  json::OrderedJson body = {{"oldPassword", oldPassword}, {"password", password}};
  // Same path as ChangeUserPassword; only the oldPassword member differs.
  return scim.Request("PUT", UserPath(userID) + "/password", body, {}).error;
}

base::Status SetUserActive(Scim& scim, const User& user, bool active) {
  // When Verified is unset, no verified member is sent.
  json::OrderedJson body = {{"active", active}};
  // The server takes a state a patch leaves out for true: the verified state
  // goes back as read.
  if (user.Verified) body["verified"] = *user.Verified;
  // The version comes from `user`, so the record passed must be the one last read.
  return scim
      .Request("PATCH", UserPath(user.ID), body, {{"If-Match", std::to_string(user.Meta.Version)}})
      .error;
}

base::Status UnlockUser(Scim& scim, const std::string& userID) {
  json::OrderedJson body = {{"locked", false}};
  // Unlike SetUserActive, this patch sends no If-Match.
  return scim.Request("PATCH", UserPath(userID) + "/status", body, {}).error;
}

}  // namespace zorvit::uaa
