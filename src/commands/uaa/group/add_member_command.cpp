/*
 * Adds users to a group. MembershipCommand supplies the arguments, the lookups and the messages,
 * and this step adds each found user with origin "uaa" and type "USER".
 */
#include "commands/uaa/group/membership.h"
#include "commands/uaa/group/subcommands.h"

namespace zorvit::commands::uaa::group {

cli::Command AddMemberCommand() {
  return MembershipCommand(
      "add-member", "Add user accounts to a group on the targeted Zorvit UAA instance",
      {"Adding user %s to group %s on service instance %s",
       "User %s is already a member of group %s"},
      [](zorvit::uaa::Scim& scim, const std::string& groupID, const zorvit::uaa::User& user) {
        // The member's Value is the ID of the found user, not the user name that was typed.
        return zorvit::uaa::AddGroupMember(scim, groupID,
                                           {.Origin = "uaa", .Type = "USER", .Value = user.ID});
      });
}

}  // namespace zorvit::commands::uaa::group
