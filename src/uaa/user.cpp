/*
 * Converts SCIM user records, with their meta, name and email or phone values, between JSON and
 * the User structs. Each reader uses a LenientReader and keeps the members it did not read as
 * Carried, which Settle then receives along with the record's full encoding. ToJson writes only
 * the modeled members. BodyJson writes every nested record's carried members and then the user's
 * own. The two encodings also differ in how they write account states.
 */
#include "uaa/user.h"

#include "json/record_writers.h"

namespace zorvit::uaa {

using json::PutBool;
using json::PutInteger;
using json::PutText;
using json::PutTextList;

namespace {

// Which members an encoding writes: the modeled ones only (as shown), or
// every record's carried members after them too (as sent).
enum class Members { kModeled, kAll };

// `out` (a record's own members), followed by its carried ones when all are asked for.
json::OrderedJson WithCarried(json::OrderedJson out, const json::CarriedMembers& carried,
                              Members members) {
  // With kModeled the record comes back unchanged. With kAll the carried members go after its own.
  return members == Members::kAll ? carried.Append(std::move(out)) : out;
}

json::OrderedJson EncodeMembers(const Meta& meta, Members members) {
  json::OrderedJson out = json::OrderedJson::object();
  PutInteger(out, "version", meta.Version);
  PutText(out, "created", meta.Created);
  PutText(out, "lastModified", meta.LastModified);
  return WithCarried(std::move(out), meta.Carried, members);
}

json::OrderedJson EncodeMembers(const Name& name, Members members) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "givenName", name.GivenName);
  PutText(out, "familyName", name.FamilyName);
  return WithCarried(std::move(out), name.Carried, members);
}

json::OrderedJson EncodeMembers(const Value& value, Members members) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "value", value.Value);
  PutBool(out, "primary", value.Primary);
  return WithCarried(std::move(out), value.Carried, members);
}

void PutValues(json::OrderedJson& out, const char* key, const std::vector<Value>& values,
               Members members) {
  // An empty list writes no key at all, in both encodings.
  if (values.empty()) return;
  json::OrderedJson list = json::OrderedJson::array();
  for (const Value& value : values) list.push_back(EncodeMembers(value, members));
  out[key] = std::move(list);
}

// An account state: shown when true, written whenever it is set, since the
// server takes a state left out of a write for true.
void PutState(json::OrderedJson& out, const char* key, std::optional<bool> value, Members members) {
  // An Active of false is left out of ToJson but sent as "active": false by BodyJson. An absent
  // state is left out of both.
  if (members == Members::kAll ? value.has_value() : value.value_or(false)) out[key] = *value;
}

// The user's own members (its carried ones left to the caller).
json::OrderedJson EncodeOwn(const User& user, Members members) {
  json::OrderedJson out = json::OrderedJson::object();
  out["id"] = user.ID;
  // Meta and name use the same member choice, so their carried members appear only in the body
  // encoding.
  out["meta"] = EncodeMembers(user.Meta, members);
  PutText(out, "userName", user.UserName);
  PutText(out, "password", user.Password);
  out["name"] = EncodeMembers(user.Name, members);
  PutValues(out, "emails", user.Emails, members);
  // Text lists have no member choice and are written the same in both encodings.
  PutTextList(out, "groups", user.Groups);
  PutTextList(out, "approval", user.Approval);
  PutValues(out, "phoneNumbers", user.Phones, members);
  PutState(out, "active", user.Active, members);
  PutState(out, "verified", user.Verified, members);
  PutText(out, "origin", user.Origin);
  PutText(out, "zoneId", user.ZoneID);
  PutText(out, "passwordLastModified", user.PasswordLastModified);
  return out;
}

// Finishes a record read by `read`: keeps what it did not read as it stood.
template <class Record>
Record Settled(Record record, const json::LenientReader& read) {
  // Carried is read before Settle, which receives the kAll encoding of what was just read.
  record.Carried = read.Carried();
  record.Carried.Settle(EncodeMembers(record, Members::kAll));
  return record;
}

Name NameFromJson(const json::OrderedJson& value, std::string_view text) {
  json::LenientReader read(value, text);
  Name name;
  name.GivenName = read.Text("givenName");
  name.FamilyName = read.Text("familyName");
  return Settled(std::move(name), read);
}

Value ValueFromJson(const json::OrderedJson& value, std::string_view text) {
  json::LenientReader read(value, text);
  Value result;
  result.Value = read.Text("value");
  result.Primary = read.Boolean("primary");
  return Settled(std::move(result), read);
}

}  // namespace

// The meta reader is public, while the name and value readers stay internal.
Meta MetaFromJson(const json::OrderedJson& value, std::string_view text) {
  json::LenientReader read(value, text);
  Meta meta;
  meta.Version = read.Integer("version");
  meta.Created = read.Text("created");
  meta.LastModified = read.Text("lastModified");
  return Settled(std::move(meta), read);
}

json::OrderedJson ToJson(const Meta& meta) {
  return EncodeMembers(meta, Members::kModeled);
}

json::OrderedJson ToJson(const Name& name) {
  return EncodeMembers(name, Members::kModeled);
}

json::OrderedJson ToJson(const Value& value) {
  return EncodeMembers(value, Members::kModeled);
}

json::OrderedJson ToJson(const User& user) {
  return EncodeOwn(user, Members::kModeled);
}

json::OrderedJson BodyJson(const User& user) {
  // The nested records' carried members are already in the kAll encoding, so only the user's own
  // are appended here.
  return user.Carried.Append(EncodeOwn(user, Members::kAll));
}

User UserFromJson(const json::OrderedJson& value, std::string_view text) {
  json::LenientReader read(value, text);
  User user;
  user.ID = read.Text("id");
  user.Meta = read.Object<Meta>("meta", MetaFromJson);
  user.UserName = read.Text("userName");
  user.Password = read.Text("password");
  user.Name = read.Object<Name>("name", NameFromJson);
  // A missing list becomes empty, so writing the record back omits its key.
  user.Emails = read.ObjectList<Value>("emails", ValueFromJson).value_or(std::vector<Value>{});
  user.Groups = read.TextList("groups");
  user.Approval = read.TextList("approval");
  user.Phones =
      read.ObjectList<Value>("phoneNumbers", ValueFromJson).value_or(std::vector<Value>{});
  // OptionalBoolean keeps "absent" apart from false, so BodyJson does not send a state that was
  // never read.
  user.Active = read.OptionalBoolean("active");
  user.Verified = read.OptionalBoolean("verified");
  user.Origin = read.Text("origin");
  user.ZoneID = read.Text("zoneId");
  user.PasswordLastModified = read.Text("passwordLastModified");
  // Written out in full rather than through Settled because EncodeOwn, not an EncodeMembers
  // overload, encodes a User.
  user.Carried = read.Carried();
  user.Carried.Settle(EncodeOwn(user, Members::kAll));
  return user;
}

UserResources UserResourcesFromJson(const json::OrderedJson& value, std::string_view text) {
  // Only "resources" is read. The answer's other members are not kept.
  return UserResources{
      json::LenientReader(value, text).ObjectList<User>("resources", UserFromJson)};
}

}  // namespace zorvit::uaa
