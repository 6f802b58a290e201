#pragma once
// What `group add-member` and `group remove-member` share: a group name and
// one or more user names, every one of them looked up before anything is
// written, then one change per user.

#include <functional>
#include <string>

#include "base/result.h"
#include "cli/command.h"
#include "uaa/group.h"
#include "uaa/scim.h"
#include "uaa/scim_groups.h"
#include "uaa/user.h"

namespace zorvit::commands::uaa::group {

// One membership change of `user` in the group with id `groupID`.
using MemberChangeStep = std::function<base::Result<zorvit::uaa::MemberChange>(
    zorvit::uaa::Scim& scim, const std::string& groupID, const zorvit::uaa::User& user)>;

// What a membership command says: per user, the format of the line before the
// change (user, group, service instance) and of the note when there was
// nothing to change (user, group).
struct MemberChangeTexts {
  const char* doing;
  const char* alreadySo;
};

// The record of a membership command: "GROUP_NAME USER_NAME..." (at least two
// arguments, else "Incorrect Usage"), completion hints for the group name
// and then for user names, and an action that finds the group and every user
// (failing on the first one not found, before any change), then makes `change`
// for each user in the order given. Nothing to change is no failure.
cli::Command MembershipCommand(std::string name, std::string usage, MemberChangeTexts texts,
                               MemberChangeStep change);

}  // namespace zorvit::commands::uaa::group
