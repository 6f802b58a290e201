/*
 * Builds the `uaa groups` command record. Its flags are the paging flags followed by query flags
 * over the group fields, and the shared list-flag check runs before the action. The action lists
 * "/Groups", with "id" as its key field, through ListGroups. Completion offers flags only.
 */
#include "commands/uaa/group/groups_command.h"

#include <utility>

#include "commands/uaa/list_query.h"
#include "commands/uaa/scim_steps.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa::group {

cli::Command GroupsCommand() {
  cli::Command command;
  command.name = "groups";
  command.usage = "List groups on the targeted Zorvit UAA instance";
  // The query flags are appended after the paging flags, which fixes the order help shows.
  command.flags = PagingFlags();
  // A group as the server writes it.
  for (cli::Flag& flag :
       QueryFlags({"id", "meta", "displayName", "zoneId", "description", "members", "schemas"})) {
    command.flags.push_back(std::move(flag));
  }
  command.before = CheckListFlags;
  // The lambda only adapts ListGroups to the callback shape ListingAction takes.
  command.action = ListingAction("/Groups", "id",
                                 [](zorvit::uaa::Scim& scim, const zorvit::uaa::ListRange& range,
                                    const zorvit::uaa::ListQuery& query) {
                                   return zorvit::uaa::ListGroups(scim, range, query);
                                 });
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::group
