/*
 * Deletes a group given by its display name. FindGroup turns the name into the group record, and
 * DeleteGroup then needs that record's ID.
 */
#include "cli/context.h"
#include "commands/uaa/group/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa::group {
namespace {

cli::StepResult Delete(cli::Context& context) {
  ScimSession session = OpenScim();
  // Groups are deleted by their id, so the name is looked up first.
  zorvit::uaa::Group group = FindGroup(session, context.First());
  // The message shows the name as it was typed, not a field of the group that was found.
  global::UI->Say("Deleting group %s on service instance %s",
                  terminal::EntityNameColor(context.First()), session.InstanceName());
  FailOn(zorvit::uaa::DeleteGroup(*session.scim, group.ID));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command DeleteCommand() {
  return OneArgumentCommand("delete", "d", "Delete a group on the targeted Zorvit UAA instance",
                            kGroupNameArgument, {}, Delete);
}

}  // namespace zorvit::commands::uaa::group
