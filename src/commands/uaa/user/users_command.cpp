/*
 * Defines `users`, which lists accounts through ListingAction on "/Users" with
 * zorvit::uaa::ListUsers doing each request. Its flags are the paging flags followed by query
 * flags over the listed attribute names. CheckListFlags runs as the `before` step, ahead of the
 * action.
 */
#include "commands/uaa/user/users_command.h"

#include <utility>

#include "commands/uaa/list_query.h"
#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::user {

cli::Command UsersCommand() {
  cli::Command command;
  command.name = "users";
  command.usage = "List user accounts on the targeted Zorvit UAA instance";
  // The paging flags come first, and the query flags are appended after them.
  command.flags = PagingFlags();
  // A user as the server writes it; "emails.value", "givenName" and
  // "familyName" it reads from within emails and name.
  for (cli::Flag& flag : QueryFlags({"id",
                                     "externalId",
                                     "meta",
                                     "userName",
                                     "name",
                                     "emails",
                                     "phoneNumbers",
                                     "groups",
                                     "approvals",
                                     "active",
                                     "verified",
                                     "origin",
                                     "zoneId",
                                     "passwordLastModified",
                                     "lastLogonTime",
                                     "previousLogonTime",
                                     "schemas",
                                     "emails.value",
                                     "givenName",
                                     "familyName"})) {
    command.flags.push_back(std::move(flag));
  }
  // The flags are checked here, before the listing action sends any request.
  command.before = CheckListFlags;
  // "/Users" and "id" are passed as they stand; the lambda is the only part tied to users.
  command.action = ListingAction("/Users", "id",
                                 [](zorvit::uaa::Scim& scim, const zorvit::uaa::ListRange& range,
                                    const zorvit::uaa::ListQuery& query) {
                                   // Adapts ListUsers to the callback form ListingAction takes,
                                   // passing the range and query on unchanged.
                                   return zorvit::uaa::ListUsers(scim, range, query);
                                 });
  // Completion offers only flags.
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::user
