#pragma once
// Looking up the user accounts and groups that the uaa commands name, for
// commands that then write to them by their ids.

#include <string>

#include "commands/uaa/scim_steps.h"
#include "uaa/group.h"
#include "uaa/user.h"

namespace zorvit::commands::uaa {

// The one account with that user name; fails the command with
// "User NAME not found." when there is none, or the SCIM error.
zorvit::uaa::User FindUser(ScimSession& session, const std::string& userName);

// The one group with that name; fails the command with "Group NAME not
// found." when there is none, or the SCIM error.
zorvit::uaa::Group FindGroup(ScimSession& session, const std::string& groupName);

}  // namespace zorvit::commands::uaa
