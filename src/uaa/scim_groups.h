#pragma once
// A UAA server's groups (/Groups) and their members, over a SCIM client's
// general request. Errors are the SCIM client's (scim.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "uaa/group.h"
#include "uaa/scim.h"
#include "uaa/scim_pages.h"

namespace zorvit::uaa {

// Every group within `range` that `query` selects, read page by page
// (scim_pages.h); no list when the first answer has no `resources`.
base::Result<std::optional<std::vector<Group>>> ListGroups(Scim& scim, const ListRange& range,
                                                           const ListQuery& query = {});

// The one group with that display name, or none (404, or not exactly one match).
base::Result<std::optional<Group>> GetGroup(Scim& scim, const std::string& displayName);

// POST /Groups.
base::Status CreateGroup(Scim& scim, const Group& group);

// DELETE /Groups/ID (the group's `id`).
base::Status DeleteGroup(Scim& scim, const std::string& groupID);

// Whether a membership change was made, or there was nothing to change.
enum class MemberChange { kChanged, kAlreadySo };

// POST /Groups/ID/members; kAlreadySo when the server answers that the
// member is already there (409 member_already_exists).
base::Result<MemberChange> AddGroupMember(Scim& scim, const std::string& groupID,
                                          const GroupMember& member);

// DELETE /Groups/ID/members/MEMBER_ID; kAlreadySo when the server answers
// that there is no such member (404). The group itself was looked up just
// before, so the 404 is about the member.
base::Result<MemberChange> RemoveGroupMember(Scim& scim, const std::string& groupID,
                                             const std::string& memberID);

}  // namespace zorvit::uaa
