#include "uaa/group.h"

#include "uaa/record_json.h"

namespace zorvit::uaa {
namespace {

GroupMember MemberFromJson(const json::Json& value) {
  return GroupMember{json::String(value, "origin"), json::String(value, "type"),
                     json::String(value, "value")};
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
  if (json::OrderedJson meta = ToJson(group.Meta); !meta.empty()) out["meta"] = std::move(meta);
  PutText(out, "displayName", group.DisplayName);
  PutText(out, "description", group.Description);
  if (!group.Members.empty()) {
    json::OrderedJson members = json::OrderedJson::array();
    for (const GroupMember& member : group.Members) members.push_back(ToJson(member));
    out["members"] = std::move(members);
  }
  PutText(out, "zoneId", group.ZoneID);
  return out;
}

Group GroupFromJson(const json::Json& value) {
  Group group;
  group.ID = json::String(value, "id");
  if (const json::Json* meta = json::Member(value, "meta")) {
    group.Meta = Meta{json::Int(*meta, "version"), json::String(*meta, "created"),
                      json::String(*meta, "lastModified")};
  }
  group.DisplayName = json::String(value, "displayName");
  group.Description = json::String(value, "description");
  group.Members = RecordList<GroupMember>(value, "members", MemberFromJson)
                      .value_or(std::vector<GroupMember>{});
  group.ZoneID = json::String(value, "zoneId");
  return group;
}

GroupResources GroupResourcesFromJson(const json::Json& value) {
  return GroupResources{RecordList<Group>(value, "resources", GroupFromJson)};
}

}  // namespace zorvit::uaa
