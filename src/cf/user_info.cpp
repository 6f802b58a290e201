#include "cf/user_info.h"

#include <filesystem>

#include "base/files.h"
#include "base/format.h"
#include "cf/record_decoder.h"
#include "json/json.h"
#include "uaa/token_claims.h"

namespace zorvit::cf {
namespace {

struct EntityFields {
  std::string GUID;
  std::string Name;
};

// What is read of the cf tool's config.json.
struct ConfigData {
  std::string Target;
  std::string AccessToken;
  EntityFields OrganizationFields;
  EntityFields SpaceFields;
};

void decodeFields(RecordDecoder& parent, std::string_view key, EntityFields& out) {
  const json::Json* member = parent.Find(key);
  if (!member) return;
  RecordDecoder decoder(*member, key);
  decoder.Text("GUID", out.GUID);
  decoder.Text("Name", out.Name);
  parent.Fail(decoder.Error());
}

std::optional<ConfigData> decodeConfig(const std::string& text) {
  json::Json value = json::Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  ConfigData config;
  RecordDecoder decoder(value, "the CF configuration");
  decoder.Text("Target", config.Target);
  decoder.Text("AccessToken", config.AccessToken);
  decodeFields(decoder, "OrganizationFields", config.OrganizationFields);
  decodeFields(decoder, "SpaceFields", config.SpaceFields);
  if (decoder.Error()) return std::nullopt;
  return config;
}

}  // namespace

const global::UserInfo& CurrentUserInfo() {
  std::optional<global::UserInfo>& current = global::CurrentUserInfo();
  if (current) return *current;
  // Made at once, so that a failure below still leaves the run with one record.
  global::UserInfo& info = current.emplace();

  std::string path =
      (std::filesystem::path(global::Env().CfHomeDir) / ".cf" / "config.json").string();
  auto text = base::ReadWholeFile(path);
  if (!text) return info;
  auto config = decodeConfig(*text);
  if (!config) global::UI->Failed("The CF Config file is invalid: %s", path);

  info.API = config->Target;
  std::string token = config->AccessToken;
  if (auto prefix = token.find("bearer "); prefix != std::string::npos) token.erase(prefix, 7);
  auto claims = uaa::TokenClaimsFactory->New(token);
  if (!claims) global::UI->Failed("The CF Config file has an invalid access token: %s", path);
  info.Name = claims->UserName;

  if (!config->OrganizationFields.GUID.empty()) {
    info.Org = config->OrganizationFields.Name;
    info.OrgGUID = config->OrganizationFields.GUID;
    info.OrgURL = base::Sprintf("/v2/organizations/%s", info.OrgGUID);
  }
  if (!config->SpaceFields.GUID.empty()) {
    info.Space = config->SpaceFields.Name;
    info.SpaceGUID = config->SpaceFields.GUID;
    info.SpaceURL = base::Sprintf("/v2/spaces/%s", info.SpaceGUID);
  }
  return info;
}

}  // namespace zorvit::cf
