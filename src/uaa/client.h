#pragma once
// An OAuth client registration as the UAA's /oauth/clients endpoints exchange it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/carried_members.h"
#include "json/json.h"

namespace zorvit::uaa {

struct Client {
  std::string ID;                        // client_id
  std::string Secret;                    // client_secret
  std::string Name;                      // name
  std::vector<std::string> Scopes;       // scope
  std::vector<std::string> ResourceIDs;  // resource_ids
  std::vector<std::string> GrantTypes;   // authorized_grant_types
  std::vector<std::string> Authorities;  // authorities
  std::vector<std::string> AutoApprove;  // autoapprove
  std::vector<std::string> RedirectURI;  // redirect_uri
  std::int64_t AccessTokenTimeout = 0;   // access_token_validity, seconds
  std::int64_t RefreshTokenTimeout = 0;  // refresh_token_validity, seconds
  std::string SignupRedirect;            // signup_redirect_url
  std::string Action;                    // action
  // What the server's record holds beyond these fields, sent back as read.
  json::CarriedMembers Carried = {};
};

// A list answer of /oauth/clients; no list when the answer had no `resources`.
struct ClientResources {
  std::optional<std::vector<Client>> Clients;
};

// The client's JSON: keys in the order above, empty values left out.
json::OrderedJson ToJson(const Client& client);
// The body that writes the client: ToJson's members, then the carried ones.
json::OrderedJson BodyJson(const Client& client);
// Reads leniently: a member of the wrong type leaves its field empty (and is
// carried, as is every member the record does not model).
// `text`, the value's JSON text as received when known, is what the members
// carried go back as.
Client ClientFromJson(const json::OrderedJson& value, std::string_view text = {});
ClientResources ClientResourcesFromJson(const json::OrderedJson& value, std::string_view text = {});

}  // namespace zorvit::uaa
