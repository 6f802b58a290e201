#include "uaa/client.h"

#include "uaa/record_json.h"

namespace zorvit::uaa {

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

Client ClientFromJson(const json::Json& value) {
  Client client;
  client.ID = json::String(value, "client_id");
  client.Secret = json::String(value, "client_secret");
  client.Name = json::String(value, "name");
  client.Scopes = json::StringList(value, "scope");
  client.ResourceIDs = json::StringList(value, "resource_ids");
  client.GrantTypes = json::StringList(value, "authorized_grant_types");
  client.Authorities = json::StringList(value, "authorities");
  client.AutoApprove = json::StringList(value, "autoapprove");
  client.RedirectURI = json::StringList(value, "redirect_uri");
  client.AccessTokenTimeout = json::Int(value, "access_token_validity");
  client.RefreshTokenTimeout = json::Int(value, "refresh_token_validity");
  client.SignupRedirect = json::String(value, "signup_redirect_url");
  client.Action = json::String(value, "action");
  return client;
}

ClientResources ClientResourcesFromJson(const json::Json& value) {
  return ClientResources{RecordList<Client>(value, "resources", ClientFromJson)};
}

}  // namespace zorvit::uaa
