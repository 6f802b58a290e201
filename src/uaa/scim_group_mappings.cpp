/*
 * Maps a UAA server's outside groups onto its groups through /Groups/External and reports whether
 * each call changed anything. Mapping first reads the whole mapping list with ListGroupMappings
 * and checks it with HoldsMapping, which compares the external group after trimming and folding
 * case, then posts whatever it found. Unmapping deletes by a path built from group id, external
 * group and origin. Both turn the server's "already so" answers into kAlreadySo and pass other
 * errors through.
 */
#include "uaa/scim_group_mappings.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "base/url_encoding.h"
#include "uaa/scim_pages.h"

namespace zorvit::uaa {
namespace {

constexpr const char* kMappings = "/Groups/External";

// As Java's String.trim, which the server applies to an external group.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Compares byte by byte, folding only ASCII A to Z, so lengths must match: "Ops" equals "oPS",
// while bytes above 127 must be identical.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

base::Result<std::optional<std::vector<GroupMapping>>> ListGroupMappings(Scim& scim) {
  return ReadList<GroupMapping>(scim, kMappings, ListRange{},
                                [](const json::OrderedJson& value, std::string_view /*text*/) {
                                  return GroupMappingFromJson(value);
                                });
}

// A held mapping counts when group id and origin match exactly and the external groups match after
// trimming and folding, so a held " Admins " matches "admins" asked for.
bool HoldsMapping(const std::vector<GroupMapping>& mappings, const GroupMapping& mapping) {
  return std::any_of(mappings.begin(), mappings.end(), [&](const GroupMapping& held) {
    return held.GroupID == mapping.GroupID && held.Origin == mapping.Origin &&
           SameIgnoringCase(Trimmed(held.ExternalGroup), Trimmed(mapping.ExternalGroup));
  });
}

base::Result<MemberChange> MapExternalGroup(Scim& scim, const GroupMapping& mapping) {
  // A failed or absent list is not an error here: `there` stays false and the POST alone decides
  // the answer.
  base::Result<std::optional<std::vector<GroupMapping>>> held = ListGroupMappings(scim);
  bool there = held && *held && HoldsMapping(**held, mapping);

  // Only group id, external group and origin are sent; the second field goes out empty.
  GroupMapping sent{mapping.GroupID, "", mapping.ExternalGroup, mapping.Origin};
  ScimResponse response = scim.Request("POST", kMappings, ToJson(sent), {});
  // Tested before response.error so that a 409 becomes kAlreadySo instead of being returned as an
  // error.
  if (response.status == 409) return MemberChange::kAlreadySo;
  if (!response.error.ok()) return base::Error{response.error.error()};
  // A successful POST is kChanged only when the list read just before did not hold the mapping.
  return there ? MemberChange::kAlreadySo : MemberChange::kChanged;
}

base::Result<MemberChange> UnmapExternalGroup(Scim& scim, const GroupMapping& mapping) {
  // Each value is escaped on its own so that it stays a single path segment of the route.
  std::string path = std::string(kMappings) + "/groupId/" + base::PathEscape(mapping.GroupID) +
                     "/externalGroup/" + base::PathEscape(mapping.ExternalGroup) + "/origin/" +
                     base::PathEscape(mapping.Origin);
  ScimResponse response = scim.Request("DELETE", path, std::nullopt, {});
  if (response.status == 404) {
    // The server's own "does not exist" is a SCIM error; a 404 without one
    // (a router's, a server without these endpoints) is a failure. The group
    // was looked up just before: a group gone since has no mapping either.
    std::optional<ScimError> answer = DecodeScimError(response.body);
    if (answer && answer->Error == "scim") return MemberChange::kAlreadySo;
  }
  // Reached for every non-404 answer and for any 404 that is not the server's own. An answer
  // without an error ends as kChanged.
  if (!response.error.ok()) return base::Error{response.error.error()};
  return MemberChange::kChanged;
}

}  // namespace zorvit::uaa
