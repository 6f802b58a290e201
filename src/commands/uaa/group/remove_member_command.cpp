/*
 * Builds `group remove-member` on the shared membership record: its two texts fill the per-user
 * progress line and the not-a-member note, and its step removes each already-found user by id.
 */
#include "commands/uaa/group/membership.h"
#include "commands/uaa/group/subcommands.h"

namespace zorvit::commands::uaa::group {

cli::Command RemoveMemberCommand() {
  return MembershipCommand(
      "remove-member", "Remove user accounts from a group on the targeted Zorvit UAA instance",
      {"Removing user %s from group %s on service instance %s",
       "User %s is not a member of group %s"},
      [](zorvit::uaa::Scim& scim, const std::string& groupID, const zorvit::uaa::User& user) {
        return zorvit::uaa::RemoveGroupMember(scim, groupID, user.ID);
      });
}

}  // namespace zorvit::commands::uaa::group
