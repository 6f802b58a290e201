#pragma once
// The current Cloud Foundry endpoint, user, org and space, as the `cf` tool's
// own configuration file (CfHomeDir/.cf/config.json) names them.

#include "global/global.h"

namespace zorvit::cf {

// The current target, read on the first call and kept for the whole run (also
// when empty: a missing or unreadable file gives an empty record). Ends the
// command through UI Failed when the file is not JSON of the expected shape or
// its access token cannot be decoded.
const global::UserInfo& CurrentUserInfo();

}  // namespace zorvit::cf
