/*
 * Converts a Client to and from the JSON of the /oauth/clients endpoints. ToJson writes the
 * modelled fields in one fixed key order, and BodyJson appends the members the record carried from
 * the server, so a write sends back what the reader did not model. ClientFromJson reads each field
 * leniently, then calls Settle on the carried members with ToJson of the fields just read.
 */
#include "uaa/client.h"

#include "json/record_writers.h"

namespace zorvit::uaa {

using json::PutInteger;
using json::PutText;
using json::PutTextList;

// Keys appear in the order of these Put calls, and BodyJson builds on this object, so reordering
// them reorders every body sent.
json::OrderedJson ToJson(const Client& client) {
  json::OrderedJson out = json::OrderedJson::object();
  PutText(out, "client_id", client.ID);
  PutText(out, "client_secret", client.Secret);
  PutText(out, "name", client.Name);
  PutTextList(out, "scope", client.Scopes);
  PutTextList(out, "resource_ids", client.ResourceIDs);
  PutTextList(out, "authorized_grant_types", client.GrantTypes);
  PutTextList(out, "authorities", client.Authorities);
  PutTextList(out, "autoapprove", client.AutoApprove);
  PutTextList(out, "redirect_uri", client.RedirectURI);
  PutInteger(out, "access_token_validity", client.AccessTokenTimeout);
  PutInteger(out, "refresh_token_validity", client.RefreshTokenTimeout);
  PutText(out, "signup_redirect_url", client.SignupRedirect);
  PutText(out, "action", client.Action);
  return out;
}

json::OrderedJson BodyJson(const Client& client) {
  return client.Carried.Append(ToJson(client));
}

Client ClientFromJson(const json::OrderedJson& value, std::string_view text) {
  json::LenientReader read(value, text);
  Client client;
  client.ID = read.Text("client_id");
  client.Secret = read.Text("client_secret");
  client.Name = read.Text("name");
  client.Scopes = read.TextList("scope");
  client.ResourceIDs = read.TextList("resource_ids");
  client.GrantTypes = read.TextList("authorized_grant_types");
  client.Authorities = read.TextList("authorities");
  client.AutoApprove = read.TextList("autoapprove");
  client.RedirectURI = read.TextList("redirect_uri");
  client.AccessTokenTimeout = read.Integer("access_token_validity");
  client.RefreshTokenTimeout = read.Integer("refresh_token_validity");
  client.SignupRedirect = read.Text("signup_redirect_url");
  client.Action = read.Text("action");
  // Settle is given ToJson of the fields assigned above, so it must come after every field is
  // read; a field set later would be missing from what Settle sees.
  client.Carried = read.Carried();
  client.Carried.Settle(ToJson(client));
  return client;
}

// Each element of `resources` goes through ClientFromJson; when the member is absent, Clients is
// left without a value rather than holding an empty list.
ClientResources ClientResourcesFromJson(const json::OrderedJson& value, std::string_view text) {
  return ClientResources{
      json::LenientReader(value, text).ObjectList<Client>("resources", ClientFromJson)};
}

}  // namespace zorvit::uaa
