/*
 * Ties a target to its zorvit-uaa service instance: the stored cf_url path is built from a GUID,
 * and fetching takes the GUID back out of it.
 */
#include "uaac/instance.h"

#include "cf/cc_paths.h"
#include "cf/lookup.h"

namespace zorvit::uaac {

std::string InstancePath(const std::string& guid) {
  return cf::ResourcePath("service_instances", guid);
}

std::optional<cf::Item> FetchInstance(const Target& target) {
  std::string guid = cf::GUIDOfPath(target.CfInstanceURL);
  // With no GUID in cf_url, no lookup is made.
  if (guid.empty()) return std::nullopt;
  return cf::Lookup->ServiceInstanceByGUID(guid);
}

}  // namespace zorvit::uaac
