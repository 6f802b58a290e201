/*
 * Builds the `uaa clients` command record. Its flags are the paging flags followed by query flags
 * over the listed client fields, and the shared list-flag check runs before the action. The action
 * lists "/oauth/clients", with "client_id" as its key field, through ListClients. The listed
 * fields leave out the secret, so no query flag names it, and completion offers flags only.
 */
#include "commands/uaa/client/clients_command.h"

#include <utility>

#include "commands/uaa/list_query.h"
#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::client {

cli::Command ClientsCommand() {
  cli::Command command;
  command.name = "clients";
  command.usage = "List client registrations on the targeted Zorvit UAA instance";
  // The paging flags go first and the query flags are appended after them, which fixes the order
  // help shows.
  command.flags = PagingFlags();
  // A client registration as the server writes it (never its secret).
  for (cli::Flag& flag : QueryFlags(
           {"client_id", "name", "scope", "resource_ids", "authorized_grant_types", "redirect_uri",
            "autoapprove", "authorities", "access_token_validity", "refresh_token_validity",
            "allowedproviders", "required_user_groups", "lastModified"})) {
    command.flags.push_back(std::move(flag));
  }
  command.before = CheckListFlags;
  // The lambda only adapts ListClients to the callback shape ListingAction takes. The path and
  // "client_id" are what tell this listing apart from the groups one.
  command.action = ListingAction("/oauth/clients", "client_id",
                                 [](zorvit::uaa::Scim& scim, const zorvit::uaa::ListRange& range,
                                    const zorvit::uaa::ListQuery& query) {
                                   return zorvit::uaa::ListClients(scim, range, query);
                                 });
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::client
