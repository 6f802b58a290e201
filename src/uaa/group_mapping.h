#pragma once
// A mapping of an outside identity provider's group (an LDAP group's DN, a
// SAML assertion's group) to a UAA group, as the UAA's /Groups/External
// endpoints exchange it: users who log in through that provider with the
// outside group get the UAA group's name among their scopes.

#include <string>

#include "json/json.h"

namespace zorvit::uaa {

struct GroupMapping {
  std::string GroupID;        // groupId: the UAA group's id
  std::string DisplayName;    // displayName: the UAA group's name
  std::string ExternalGroup;  // externalGroup: the server keeps it in lower case
  std::string Origin;         // origin: the identity provider's origin key, "ldap" by default
};

// The mapping's JSON: keys in the order above, empty values left out, so a
// new mapping is sent by group id alone.
json::OrderedJson ToJson(const GroupMapping& mapping);
// Reads leniently: a member of the wrong type leaves its field empty.
GroupMapping GroupMappingFromJson(const json::OrderedJson& value);

}  // namespace zorvit::uaa
