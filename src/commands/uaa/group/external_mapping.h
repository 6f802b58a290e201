#pragma once
// What `group map` and `group unmap` share: a group name, an outside
// identity provider's group and its origin, the group looked up before the
// change is made.

#include <functional>

#include "base/result.h"
#include "cli/command.h"
#include "uaa/group_mapping.h"
#include "uaa/scim.h"
#include "uaa/scim_groups.h"

namespace zorvit::commands::uaa::group {

// One change of the mapping (group id, external group, origin filled in).
using MappingChangeStep = std::function<base::Result<zorvit::uaa::MemberChange>(
    zorvit::uaa::Scim& scim, const zorvit::uaa::GroupMapping& mapping)>;

// What a mapping command says: the format of the line before the change
// (external group, origin, group, service instance) and of the note when
// there was nothing to change (external group, origin, group).
struct MappingChangeTexts {
  const char* doing;
  const char* alreadySo;
};

// The record of a mapping command: "GROUP_NAME EXTERNAL_GROUP" (exactly two
// arguments, else "Incorrect Usage") and `--origin` (ldap when not given, as
// the server takes it), completion hints for the two arguments and then the
// flag, and an action that finds the group, then makes `change`. Nothing to
// change is no failure.
cli::Command MappingCommand(std::string name, std::string usage, MappingChangeTexts texts,
                            MappingChangeStep change);

}  // namespace zorvit::commands::uaa::group
