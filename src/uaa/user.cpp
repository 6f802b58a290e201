#include "uaa/user.h"

#include "uaa/record_json.h"

namespace zorvit::uaa {
namespace {

Meta MetaFromJson(const json::Json& value) {
  return Meta{json::Int(value, "version"), json::String(value, "created"),
              json::String(value, "lastModified")};
}

Name NameFromJson(const json::Json& value) {
  return Name{json::String(value, "givenName"), json::String(value, "familyName")};
}

Value ValueFromJson(const json::Json& value) {
  return Value{json::String(value, "value"), json::Bool(value, "primary")};
}

// A member read as `Read` gives it, or the empty record when it is missing.
template <class Record>
Record Nested(const json::Json& object, std::string_view key, Record (*read)(const json::Json&)) {
  const json::Json* value = json::Member(object, key);
  return value ? read(*value) : Record{};
}

void PutValues(json::OrderedJson& out, const char* key, const std::vector<Value>& values) {
  if (values.empty()) return;
  json::OrderedJson list = json::OrderedJson::array();
  for (const Value& value : values) list.push_back(ToJson(value));
  out[key] = std::move(list);
}

}  // namespace

json::OrderedJson ToJson(const Meta& meta) {
  json::OrderedJson out = json::OrderedJson::object();
  PutInteger(out, "version", meta.Version);
  PutText(out, "created", meta.Created);
  PutText(out, "lastModified", meta.LastModified);
  return out;
}

json::OrderedJson ToJson(const Name& name) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "givenName", name.GivenName);
  PutText(out, "familyName", name.FamilyName);
  return out;
}

json::OrderedJson ToJson(const Value& value) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "value", value.Value);
  PutBool(out, "primary", value.Primary);
  return out;
}

json::OrderedJson ToJson(const User& user) {
  json::OrderedJson out = json::OrderedJson::object();
  out["id"] = user.ID;
  out["meta"] = ToJson(user.Meta);
  PutText(out, "userName", user.UserName);
  PutText(out, "password", user.Password);
  out["name"] = ToJson(user.Name);
  PutValues(out, "emails", user.Emails);
  PutTextList(out, "groups", user.Groups);
  PutTextList(out, "approval", user.Approval);
  PutValues(out, "phoneNumbers", user.Phones);
  PutBool(out, "active", user.Active);
  PutBool(out, "verified", user.Verified);
  PutText(out, "origin", user.Origin);
  PutText(out, "zoneId", user.ZoneID);
  PutText(out, "passwordLastModified", user.PasswordLastModified);
  return out;
}

User UserFromJson(const json::Json& value) {
  User user;
  user.ID = json::String(value, "id");
  user.Meta = Nested(value, "meta", &MetaFromJson);
  user.UserName = json::String(value, "userName");
  user.Password = json::String(value, "password");
  user.Name = Nested(value, "name", &NameFromJson);
  user.Emails = RecordList<Value>(value, "emails", ValueFromJson).value_or(std::vector<Value>{});
  user.Groups = json::StringList(value, "groups");
  user.Approval = json::StringList(value, "approval");
  user.Phones =
      RecordList<Value>(value, "phoneNumbers", ValueFromJson).value_or(std::vector<Value>{});
  user.Active = json::Bool(value, "active");
  user.Verified = json::Bool(value, "verified");
  user.Origin = json::String(value, "origin");
  user.ZoneID = json::String(value, "zoneId");
  user.PasswordLastModified = json::String(value, "passwordLastModified");
  return user;
}

UserResources UserResourcesFromJson(const json::Json& value) {
  return UserResources{RecordList<User>(value, "resources", UserFromJson)};
}

}  // namespace zorvit::uaa
