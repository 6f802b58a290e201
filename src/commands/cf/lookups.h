#pragma once
// Parameter-value candidates the catalogue offers for -o, -s and the like.

#include "cf/lookup.h"

namespace zorvit::commands::cf {

zorvit::cf::Names LookupOrgs(const zorvit::cf::ParamMap& params);
// The spaces of the org given as "-o", else of the current org.
zorvit::cf::Names LookupSpaces(const zorvit::cf::ParamMap& params);
zorvit::cf::Names LookupStacks(const zorvit::cf::ParamMap& params);
zorvit::cf::Names LookupMarketplaceServices(const zorvit::cf::ParamMap& params);

}  // namespace zorvit::commands::cf
