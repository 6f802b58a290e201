#pragma once
// A user account as the UAA's SCIM /Users endpoints exchange it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/carried_members.h"
#include "json/json.h"

namespace zorvit::uaa {

struct Meta {
  std::int64_t Version = 0;  // version
  std::string Created;       // created
  std::string LastModified;  // lastModified
  json::CarriedMembers Carried = {};
};

struct Name {
  std::string GivenName;   // givenName
  std::string FamilyName;  // familyName
  json::CarriedMembers Carried = {};
};

struct Value {
  std::string Value;     // value
  bool Primary = false;  // primary
  json::CarriedMembers Carried = {};
};

struct User {
  std::string ID;  // id, written also when empty
  uaa::Meta Meta;  // meta, always written as an object
  std::string UserName;
  std::string Password;
  uaa::Name Name;  // name, always written as an object
  std::vector<Value> Emails;
  std::vector<std::string> Groups;
  std::vector<std::string> Approval;
  std::vector<Value> Phones;  // phoneNumbers
  // Whether the account may log in and whether its address is confirmed;
  // none when not read. A write that leaves either out makes the server set
  // it to true, so a record read goes back with both, false included.
  std::optional<bool> Active;
  std::optional<bool> Verified;
  std::string Origin;
  std::string ZoneID;  // zoneId
  std::string PasswordLastModified;
  // What the server's account holds beyond these fields, sent back as read
  // (each nested record carries its own).
  json::CarriedMembers Carried = {};
};

// A list answer of /Users; no list when the answer had no `resources`.
struct UserResources {
  std::optional<std::vector<User>> Users;
};

// The user's JSON as shown: keys in the order above; `id`, `meta` and `name`
// always, every other key only when its value is not empty (`active` and
// `verified` only when true).
json::OrderedJson ToJson(const User& user);
json::OrderedJson ToJson(const Meta& meta);
json::OrderedJson ToJson(const Name& name);
json::OrderedJson ToJson(const Value& value);
// The body that writes the user: ToJson's members with `active` and
// `verified` whenever they are set, false too, each record's (the user's and
// its nested ones') followed by the members it carries.
json::OrderedJson BodyJson(const User& user);
// A record's `meta` object, read leniently. `text`, the value's JSON text as
// received when known, is what the members carried go back as.
Meta MetaFromJson(const json::OrderedJson& value, std::string_view text = {});
// Reads leniently: a member of the wrong type leaves its field empty (and is
// carried, as is every member the record does not model).
User UserFromJson(const json::OrderedJson& value, std::string_view text = {});
UserResources UserResourcesFromJson(const json::OrderedJson& value, std::string_view text = {});

}  // namespace zorvit::uaa
