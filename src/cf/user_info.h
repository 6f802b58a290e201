#pragma once
// The current Cloud Foundry endpoint, user, org and space, as the `cf` tool's
// own configuration file (CfHomeDir/.cf/config.json) names them.

#include <optional>

#include "global/global.h"

namespace zorvit::cf {

// The current target, read on the first call and kept for the whole run (also
// when empty: a missing or unreadable file gives an empty record). Ends the
// command through UI Failed when the file is not JSON of the expected shape or
// its access token cannot be decoded.
const global::UserInfo& CurrentUserInfo();

// The target as the file names it now, read afresh on every call and never
// kept (a background refresh confirms with it that the user has not logged in
// elsewhere meanwhile); empty for a missing file, nothing for a file that is
// not JSON of the expected shape or whose access token cannot be decoded.
std::optional<global::UserInfo> FreshUserInfo();

}  // namespace zorvit::cf
