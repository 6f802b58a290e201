/*
 * Resolves a user or group name to its record through the session's SCIM client; a missing record
 * or a SCIM error fails the command, so a caller that gets a return value has a found record.
 */
#include "commands/uaa/scim_lookups.h"

#include "terminal/color.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa {

zorvit::uaa::User FindUser(ScimSession& session, const std::string& userName) {
  std::optional<zorvit::uaa::User> user = ValueOrFail(session.scim->GetUser(userName));
  if (!user) global::UI->Failed("User %s not found.", terminal::EntityNameColor(userName));
  return std::move(*user);
}

zorvit::uaa::Group FindGroup(ScimSession& session, const std::string& groupName) {
  std::optional<zorvit::uaa::Group> group =
      ValueOrFail(zorvit::uaa::GetGroup(*session.scim, groupName));
  if (!group) global::UI->Failed("Group %s not found.", terminal::EntityNameColor(groupName));
  return std::move(*group);
}

}  // namespace zorvit::commands::uaa
