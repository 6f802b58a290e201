/*
 * Creates a group named by the one argument, with an optional --description, through CreateGroup
 * on the open session.
 */
#include "cli/context.h"
#include "commands/uaa/group/subcommands.h"
#include "commands/uaa/scim_steps.h"
#include "terminal/color.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa::group {
namespace {

cli::StepResult Create(cli::Context& context) {
  ScimSession session = OpenScim();
  zorvit::uaa::Group group;
  // Only DisplayName and Description are filled here; every other field of the group stays
  // default-constructed.
  group.DisplayName = context.First();
  group.Description = context.String("description");

  global::UI->Say("Creating group %s on service instance %s",
                  terminal::EntityNameColor(group.DisplayName), session.InstanceName());
  FailOn(zorvit::uaa::CreateGroup(*session.scim, group));
  global::UI->Ok();
  return cli::Continue();
}

}  // namespace

cli::Command CreateCommand() {
  return OneArgumentCommand("create", "c", "Create a group on the targeted Zorvit UAA instance",
                            kGroupNameArgument,
                            {cli::TextFlag("description", "A `description` of the group")}, Create);
}

}  // namespace zorvit::commands::uaa::group
