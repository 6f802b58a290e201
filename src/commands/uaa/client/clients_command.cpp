#include "commands/uaa/client/clients_command.h"

#include "cli/context.h"
#include "commands/uaa/scim_steps.h"

namespace zorvit::commands::uaa::client {
namespace {

cli::StepResult ListClients(cli::Context& context) {
  zorvit::uaa::ListRange range = ListRangeOf(context);
  ScimSession session = OpenScim();
  SayJson(ListJson(ValueOrFail(zorvit::uaa::ListClients(*session.scim, range))));
  return std::nullopt;
}

}  // namespace

cli::Command ClientsCommand() {
  cli::Command command;
  command.name = "clients";
  command.usage = "List client registrations on the targeted Zorvit UAA instance";
  command.flags = PagingFlags();
  command.action = ListClients;
  command.completion = FlagsOnly;
  return command;
}

}  // namespace zorvit::commands::uaa::client
