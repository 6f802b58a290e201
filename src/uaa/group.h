#pragma once
// A group and its members as the UAA's SCIM /Groups endpoints exchange them.
// Users get a group's name among their token's scopes by being its members.

#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "uaa/user.h"

namespace zorvit::uaa {

struct GroupMember {
  std::string Origin;  // origin: the identity zone's user store, "uaa"
  std::string Type;    // type: "USER" or "GROUP"
  std::string Value;   // value: the member's id
};

struct Group {
  std::string ID;                    // id
  uaa::Meta Meta;                    // meta
  std::string DisplayName;           // displayName: the scope its members get
  std::string Description;           // description
  std::vector<GroupMember> Members;  // members
  std::string ZoneID;                // zoneId
};

// A list answer of /Groups; no list when the answer had no `resources`.
struct GroupResources {
  std::optional<std::vector<Group>> Groups;
};

// The group's JSON: keys in the order above, empty values left out, so that a
// new group is sent with only its name and description.
json::OrderedJson ToJson(const Group& group);
json::OrderedJson ToJson(const GroupMember& member);
// Reads leniently: a member of the wrong type leaves its field empty.
Group GroupFromJson(const json::OrderedJson& value);
GroupResources GroupResourcesFromJson(const json::OrderedJson& value);

}  // namespace zorvit::uaa
