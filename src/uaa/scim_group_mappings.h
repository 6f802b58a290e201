#pragma once
// A UAA server's mappings of outside groups to its groups (/Groups/External),
// over a SCIM client's general request. Errors are the SCIM client's (scim.h).

#include <optional>
#include <vector>

#include "base/result.h"
#include "uaa/group_mapping.h"
#include "uaa/scim.h"
#include "uaa/scim_groups.h"

namespace zorvit::uaa {

// Every mapping of the identity zone, read page by page; no list when the
// first answer has no `resources`. The server narrows this list by origin
// and external group only, never by group, so a caller wanting one group's
// mappings picks them out itself.
base::Result<std::optional<std::vector<GroupMapping>>> ListGroupMappings(Scim& scim);

// Whether the zone's mappings hold `mapping`'s group, origin and external
// group, the latter compared as the server does: trimmed, regardless of case.
bool HoldsMapping(const std::vector<GroupMapping>& mappings, const GroupMapping& mapping);

// POST /Groups/External with the group's id, the external group and the
// origin. The server answers a mapping it holds already just as a new one
// (201 with the mapping), so whether it was there is read from the list just
// before (a list that cannot be read leaves that unknown: the POST decides);
// the POST is sent either way, so the mapping is there afterwards whatever
// changed in between. kAlreadySo also for a 409, which older servers answered.
base::Result<MemberChange> MapExternalGroup(Scim& scim, const GroupMapping& mapping);

// DELETE /Groups/External/groupId/ID/externalGroup/GROUP/origin/ORIGIN, each
// a path segment of its own; kAlreadySo when the server answers that there
// is no such mapping (404 with its SCIM error).
base::Result<MemberChange> UnmapExternalGroup(Scim& scim, const GroupMapping& mapping);

}  // namespace zorvit::uaa
