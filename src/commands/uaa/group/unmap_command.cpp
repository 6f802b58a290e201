/*
 * Builds `group unmap` on the shared MappingCommand record, giving it the progress and not-mapped
 * texts and passing the library's UnmapExternalGroup as the change to make.
 */
#include "commands/uaa/group/external_mapping.h"
#include "commands/uaa/group/subcommands.h"
#include "uaa/scim_group_mappings.h"

namespace zorvit::commands::uaa::group {

cli::Command UnmapCommand() {
  return MappingCommand(
      "unmap", "Unmap an external group from a group on the targeted Zorvit UAA instance",
      {"Unmapping external group %s of origin %s from group %s on service instance %s",
       "External group %s of origin %s is not mapped to group %s"},
      zorvit::uaa::UnmapExternalGroup);
}

}  // namespace zorvit::commands::uaa::group
