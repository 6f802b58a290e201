/*
 * Adapts cf::Lookup calls to the ParamMap-taking signature used for parameter-value candidates;
 * only LookupSpaces reads the map.
 */
#include "commands/cf/lookups.h"

namespace zorvit::commands::cf {

using zorvit::cf::Lookup;
using zorvit::cf::Names;
using zorvit::cf::ParamMap;

Names LookupOrgs(const ParamMap&) {
  return Lookup->Orgs();
}
Names LookupSpaces(const ParamMap& params) {
  return Lookup->Spaces(params);
}
Names LookupStacks(const ParamMap&) {
  return Lookup->Stacks();
}
Names LookupMarketplaceServices(const ParamMap&) {
  return Lookup->MarketplaceServices();
}

}  // namespace zorvit::commands::cf
