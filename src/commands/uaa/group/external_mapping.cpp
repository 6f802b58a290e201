/*
 * Builds the shared record behind `group map` and `group unmap`. It takes exactly two arguments
 * and an --origin flag, and its completion asks for the group and then the external group. The
 * action resolves the group by name, fills a GroupMapping with the group's ID, the external group
 * and the origin, and runs the given change step. Each command differs only in the texts and the
 * step captured into its action.
 */
#include "commands/uaa/group/external_mapping.h"

#include <string>
#include <utility>

#include "cli/context.h"
#include "commands/uaa/group/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"

namespace zorvit::commands::uaa::group {
namespace {

constexpr const char* kExternalGroupArgument = "EXTERNAL_GROUP";
// The server's origin for a mapping that names none.
constexpr const char* kDefaultOrigin = "ldap";

cli::StepResult RequireGroupAndExternalGroup(cli::Context& context) {
  // One argument or three fail alike, with "Incorrect Usage" and exit code 1.
  if (context.NArg() != 2) return cli::ExitError{"Incorrect Usage", 1};
  return cli::Continue();
}

void GroupThenExternalGroup(cli::Context& context) {
  // Once both arguments are present, only flags are left to complete.
  if (context.NArg() >= 2) {
    FlagsOnly(context);
    return;
  }
  // For example, the hint is "Enter: GROUP_NAME" with no argument and "Enter: EXTERNAL_GROUP" with
  // one; a "_" line follows either.
  global::UI->Say(std::string("Enter: ") +
                  (context.NArg() == 0 ? kGroupNameArgument : kExternalGroupArgument));
  global::UI->Say("_");
}

cli::StepResult ChangeMapping(cli::Context& context, const MappingChangeTexts& texts,
                              const MappingChangeStep& change) {
  std::string origin = context.String("origin");
  if (origin.empty()) origin = kDefaultOrigin;
  ScimSession session = OpenScim();
  // The group is looked up before anything is printed about the change.
  zorvit::uaa::Group group = FindGroup(session, context.First());

  std::string groupName = terminal::EntityNameColor(context.First());
  // The coloured names are for messages only; the mapping gets the raw argument text.
  std::string externalGroup = terminal::EntityNameColor(context.Arg(1));
  // The arguments follow the order of the doing format: external group, origin, group, service
  // instance.
  global::UI->Say(texts.doing, externalGroup, origin, groupName, session.InstanceName());
  zorvit::uaa::GroupMapping mapping;
  mapping.GroupID = group.ID;
  mapping.ExternalGroup = context.Arg(1);
  mapping.Origin = origin;
  zorvit::uaa::MemberChange done = ValueOrFail(change(*session.scim, mapping));
  // Nothing to change gives only a warning, and OK is still printed after it.
  if (done == zorvit::uaa::MemberChange::kAlreadySo) {
    global::UI->Warn(texts.alreadySo, externalGroup, origin, groupName);
  }
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command MappingCommand(std::string name, std::string usage, MappingChangeTexts texts,
                            MappingChangeStep change) {
  cli::Command command;
  command.name = std::move(name);
  command.usage = std::move(usage);
  // The result reads "GROUP_NAME EXTERNAL_GROUP".
  command.argsUsage = std::string(kGroupNameArgument) + " " + kExternalGroupArgument;
  command.flags = {
      cli::TextFlag("origin",
                    "The `ORIGIN` key of the identity provider the external group comes from "
                    "(default ldap)")};
  command.before = RequireGroupAndExternalGroup;
  // texts is copied and change is moved into the action, so the record owns both after
  // MappingCommand returns.
  command.action = [texts, change = std::move(change)](cli::Context& context) {
    return ChangeMapping(context, texts, change);
  };
  command.completion = GroupThenExternalGroup;
  return command;
}

}  // namespace zorvit::commands::uaa::group
