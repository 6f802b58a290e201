/*
 * Reads, creates and deletes a UAA server's groups under /Groups, and adds or removes their
 * members, each with one request of the SCIM client. Listing goes through ReadList's paging.
 * GetGroup instead asks once with a displayName filter and accepts only a single match. Membership
 * changes share MembershipAnswer, which turns one given status plus SCIM error code into
 * kAlreadySo and leaves every other answer to the client's own error.
 */
#include "uaa/scim_groups.h"

#include <string_view>

#include "base/url_encoding.h"

namespace zorvit::uaa {
namespace {

constexpr const char* kGroups = "/Groups";

// The id is escaped so that it forms one segment after /Groups/.
std::string GroupPath(const std::string& groupID) {
  return std::string(kGroups) + "/" + base::PathEscape(groupID);
}

GroupResources ReadGroups(const std::string& body) {
  // A body that does not parse is read as an empty JSON value instead of failing.
  return GroupResourcesFromJson(json::ParseOrdered(body).value_or(json::OrderedJson()));
}

// The server's answer to a membership change: done, nothing to do (the
// status and error code that say so), or the error.
base::Result<MemberChange> MembershipAnswer(const ScimResponse& response, int alreadyStatus,
                                            std::string_view alreadyError) {
  // Both the status and the SCIM error code must match. A matching status with another code, or
  // with a body that does not decode, falls through to response.error.
  if (response.status == alreadyStatus) {
    std::optional<ScimError> answer = DecodeScimError(response.body);
    if (answer && answer->Error == alreadyError) return MemberChange::kAlreadySo;
  }
  if (!response.error.ok()) return base::Error{response.error.error()};
  return MemberChange::kChanged;
}

}  // namespace

base::Result<std::optional<std::vector<Group>>> ListGroups(Scim& scim, const ListRange& range,
                                                           const ListQuery& query) {
  return ReadList<Group>(
      scim, kGroups, range,
      [](const json::OrderedJson& value, std::string_view /*text*/) {
        return GroupFromJson(value);
      },
      query);
}

base::Result<std::optional<Group>> GetGroup(Scim& scim, const std::string& displayName) {
  // The filter is escaped as a whole, so a display name with spaces or quotes travels inside the
  // one filter parameter.
  ScimResponse response = scim.Request(
      "GET", kGroups + ("?filter=" + base::QueryEscape(EqualsFilter("displayName", displayName))),
      std::nullopt, {});
  // A 404 on this listing is taken as no group, not as an error.
  if (response.status == 404) return std::optional<Group>();
  if (!response.error.ok()) return base::Error{response.error.error()};
  auto groups = ReadGroups(response.body).Groups;
  // Zero matches and two or more matches both give none, so a name that matches twice is never
  // resolved to one of them.
  if (!groups || groups->size() != 1) return std::optional<Group>();
  return std::optional<Group>(std::move(groups->front()));
}

base::Status CreateGroup(Scim& scim, const Group& group) {
  // Only the client's status is returned; the body of the answer is dropped.
  return scim.Request("POST", kGroups, ToJson(group), {}).error;
}

base::Status DeleteGroup(Scim& scim, const std::string& groupID) {
  return scim.Request("DELETE", GroupPath(groupID), std::nullopt, {}).error;
}

base::Result<MemberChange> AddGroupMember(Scim& scim, const std::string& groupID,
                                          const GroupMember& member) {
  // A 409 carrying member_already_exists means the member is already in the group.
  return MembershipAnswer(scim.Request("POST", GroupPath(groupID) + "/members", ToJson(member), {}),
                          409, "member_already_exists");
}

base::Result<MemberChange> RemoveGroupMember(Scim& scim, const std::string& groupID,
                                             const std::string& memberID) {
  return MembershipAnswer(
      scim.Request("DELETE", GroupPath(groupID) + "/members/" + base::PathEscape(memberID),
                   std::nullopt, {}),
      // Only this error says the member is missing: a 404 of another kind
      // (the group gone) is a failure.
      404, "member_not_found");
}

}  // namespace zorvit::uaa
