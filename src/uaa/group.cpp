/*
 * Converts groups, their members and /Groups list answers between structs and the JSON of the SCIM
 * endpoints. ToJson builds a group's object in a fixed key order, nesting meta and members only
 * when they have content. The readers are lenient and keep no carried members, and
 * GroupResourcesFromJson feeds each element of `resources` through GroupFromJson.
 */
#include "uaa/group.h"

#include "json/carried_members.h"
#include "json/record_writers.h"

namespace zorvit::uaa {

using json::PutText;

namespace {

// Groups are never written back, so nothing they carry needs its text.
GroupMember MemberFromJson(const json::OrderedJson& value, std::string_view /*text*/) {
  json::LenientReader read(value);
  return GroupMember{read.Text("origin"), read.Text("type"), read.Text("value")};
}

}  // namespace

json::OrderedJson ToJson(const GroupMember& member) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "origin", member.Origin);
  PutText(out, "type", member.Type);
  PutText(out, "value", member.Value);
  return out;
}

json::OrderedJson ToJson(const Group& group) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "id", group.ID);
  // Meta is added only when its own ToJson yields a non-empty object, so an unset Meta adds no
  // key.
  if (json::OrderedJson meta = ToJson(group.Meta); !meta.empty()) out["meta"] = std::move(meta);
  PutText(out, "displayName", group.DisplayName);
  PutText(out, "description", group.Description);
  // An empty member list writes no `members` key at all, not an empty array.
  if (!group.Members.empty()) {
    json::OrderedJson members = json::OrderedJson::array();
    for (const GroupMember& member : group.Members) members.push_back(ToJson(member));
    out["members"] = std::move(members);
  }
  PutText(out, "zoneId", group.ZoneID);
  return out;
}

Group GroupFromJson(const json::OrderedJson& value) {
  json::LenientReader read(value);
  Group group;
  group.ID = read.Text("id");
  group.Meta = read.Object<Meta>("meta", MetaFromJson);
  group.DisplayName = read.Text("displayName");
  group.Description = read.Text("description");
  // When ObjectList gives no list, Members becomes an empty vector, so a group read back cannot
  // tell an absent list from an empty one.
  group.Members =
      read.ObjectList<GroupMember>("members", MemberFromJson).value_or(std::vector<GroupMember>{});
  group.ZoneID = read.Text("zoneId");
  return group;
}

GroupResources GroupResourcesFromJson(const json::OrderedJson& value) {
  // The lambda drops the text argument, since GroupFromJson takes none.
  return GroupResources{json::LenientReader(value).ObjectList<Group>(
      "resources",
      [](const json::OrderedJson& group, std::string_view) { return GroupFromJson(group); })};
}

}  // namespace zorvit::uaa
