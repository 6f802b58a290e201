/*
 * Converts a GroupMapping to JSON in a fixed key order and reads one back leniently, keeping no
 * carried members, so a mapping read and written again keeps only these four fields.
 */
#include "uaa/group_mapping.h"

#include "json/carried_members.h"
#include "json/record_writers.h"

namespace zorvit::uaa {

json::OrderedJson ToJson(const GroupMapping& mapping) {
  json::OrderedJson out = json::OrderedJson::object();
  json::PutText(out, "groupId", mapping.GroupID);
  json::PutText(out, "displayName", mapping.DisplayName);
  json::PutText(out, "externalGroup", mapping.ExternalGroup);
  json::PutText(out, "origin", mapping.Origin);
  return out;
}

// Each field reads independently, so a missing key leaves only that field empty.
GroupMapping GroupMappingFromJson(const json::OrderedJson& value) {
  json::LenientReader read(value);
  GroupMapping mapping;
  mapping.GroupID = read.Text("groupId");
  mapping.DisplayName = read.Text("displayName");
  mapping.ExternalGroup = read.Text("externalGroup");
  mapping.Origin = read.Text("origin");
  return mapping;
}

}  // namespace zorvit::uaa
