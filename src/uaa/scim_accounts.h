#pragma once
// Changes to existing clients and users that their records' own writes
// leave alone: a client's secret, a user's password, whether an account is
// active and whether it is locked. Over a SCIM client's general request;
// errors are the SCIM client's (scim.h).

#include <string>

#include "base/result.h"
#include "uaa/scim.h"
#include "uaa/user.h"

namespace zorvit::uaa {

// PUT /oauth/clients/ID/secret with {"clientId":ID,"secret":SECRET}: the
// server replaces every secret the client holds, a second one included.
base::Status ChangeClientSecret(Scim& scim, const std::string& clientID, const std::string& secret);

// The two steps of a change without downtime: the server holds at most two
// secrets per client and takes either at the token endpoint meanwhile.
enum class SecretRotation {
  kAdd,        // a second secret beside the current one
  kDeleteOld,  // the older of the two removed, the added one kept
};

// PUT /oauth/clients/ID/secret with {"clientId":ID,"secret":SECRET,
// "changeMode":"ADD"}, or {"clientId":ID,"changeMode":"DELETE"} (`secret`
// unused). The server refuses an add to a client that has two secrets and a
// delete from one that has one (400, its reason in the error).
base::Status RotateClientSecret(Scim& scim, const std::string& clientID, SecretRotation step,
                                const std::string& secret);

// PUT /Users/ID/password with {"password":PASSWORD} (the user's `id`).
base::Status ChangeUserPassword(Scim& scim, const std::string& userID, const std::string& password);

// PUT /Users/ID/password with {"oldPassword":OLD,"password":PASSWORD}: the
// token's own user's password. The server wants the old one from the
// account's owner, an admin included, and refuses a wrong one (401), the
// same password again (422) and one its policy forbids (400).
base::Status ChangeOwnPassword(Scim& scim, const std::string& userID,
                               const std::string& oldPassword, const std::string& password);

// PATCH /Users/ID with {"active":true|false} (and "verified" as read, which
// the server would otherwise set to true) and If-Match set to the version
// read, so that the server refuses it if the account changed since.
base::Status SetUserActive(Scim& scim, const User& user, bool active);

// PATCH /Users/ID/status with {"locked":false}: the server locks an account
// itself after too many failed log-ins; only unlocking is asked of it.
base::Status UnlockUser(Scim& scim, const std::string& userID);

}  // namespace zorvit::uaa
