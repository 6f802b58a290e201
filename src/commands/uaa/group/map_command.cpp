/*
 * `group map` is MappingCommand with mapping texts and MapExternalGroup as its change step. A
 * mapping that already exists gives the warning text.
 */
#include "commands/uaa/group/external_mapping.h"
#include "commands/uaa/group/subcommands.h"
#include "uaa/scim_group_mappings.h"

namespace zorvit::commands::uaa::group {

cli::Command MapCommand() {
  return MappingCommand(
      "map", "Map an external group to a group on the targeted Zorvit UAA instance",
      {"Mapping external group %s of origin %s to group %s on service instance %s",
       "External group %s of origin %s is already mapped to group %s"},
      zorvit::uaa::MapExternalGroup);
}

}  // namespace zorvit::commands::uaa::group
