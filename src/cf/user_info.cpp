#include "cf/user_info.h"

#include <filesystem>

#include "base/files.h"
#include "cf/cc_paths.h"
#include "json/scanned_fields.h"
#include "trace/trace.h"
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

// "OrganizationFields" or "SpaceFields": an object, or null.
struct ScannedFields {
  json::ScannedText guid, name;
  bool bad = false;
};

bool ReadFields(json::Scanner& in, ScannedFields& out) {
  out = ScannedFields{};
  if (in.Peek() == json::Scanner::Kind::kNull) return in.ReadNull();
  if (in.Peek() != json::Scanner::Kind::kObject) {
    out.bad = true;
    return in.Skip();
  }
  json::MemberPick guid("GUID"), name("Name");
  bool ok = in.ReadObject([&](const std::string& key) {
    if (guid.Takes(key)) return json::ReadText(in, out.guid);
    if (name.Takes(key)) return json::ReadText(in, out.name);
    return in.Skip();
  });
  out.bad = out.guid.bad || out.name.bad;
  return ok;
}

// Read in one pass without building a tree: every completion reads this file.
// A member of the wrong type makes the whole file invalid; a missing or null
// one leaves its field empty.
std::optional<ConfigData> DecodeConfig(std::string_view text) {
  json::Scanner in(text);
  if (in.Peek() == json::Scanner::Kind::kNull) {
    if (!in.ReadNull() || !in.AtEnd()) return std::nullopt;
    return ConfigData{};
  }
  json::MemberPick pickTarget("Target"), pickToken("AccessToken"), pickOrg("OrganizationFields"),
      pickSpace("SpaceFields");
  json::ScannedText target, token;
  ScannedFields org, space;
  bool ok = in.ReadObject([&](const std::string& key) {
    if (pickTarget.Takes(key)) return json::ReadText(in, target);
    if (pickToken.Takes(key)) return json::ReadText(in, token);
    if (pickOrg.Takes(key)) return ReadFields(in, org);
    if (pickSpace.Takes(key)) return ReadFields(in, space);
    return in.Skip();
  });
  if (!ok || !in.AtEnd() || target.bad || token.bad || org.bad || space.bad) return std::nullopt;
  return ConfigData{std::move(target.text),
                    std::move(token.text),
                    {std::move(org.guid.text), std::move(org.name.text)},
                    {std::move(space.guid.text), std::move(space.name.text)}};
}

// Why cf's config.json could not be read as a target.
enum class ConfigFault { kNone, kInvalidFile, kInvalidToken };

std::string ConfigPath() {
  return (std::filesystem::path(global::Env().CfHomeDir) / ".cf" / "config.json").string();
}

// Fills `info` from the config file at `path` as far as it reads; a missing
// or unreadable file leaves it empty and is no fault.
ConfigFault ReadTarget(const std::string& path, global::UserInfo& info) {
  auto text = base::ReadWholeFile(path);
  if (!text) return ConfigFault::kNone;
  auto config = DecodeConfig(*text);
  if (!config) return ConfigFault::kInvalidFile;

  info.API = config->Target;
  std::string token = config->AccessToken;
  if (auto prefix = token.find("bearer "); prefix != std::string::npos) token.erase(prefix, 7);
  // cf sends this token with every request: an answer that quotes it shows it hidden.
  if (trace::On()) trace::HideEverywhere({token});
  auto claims = uaa::TokenClaimsFactory->New(token);
  if (!claims) return ConfigFault::kInvalidToken;
  info.Name = claims->UserName;

  if (!config->OrganizationFields.GUID.empty()) {
    info.Org = config->OrganizationFields.Name;
    info.OrgGUID = config->OrganizationFields.GUID;
    info.OrgURL = ResourcePath("organizations", info.OrgGUID);
  }
  if (!config->SpaceFields.GUID.empty()) {
    info.Space = config->SpaceFields.Name;
    info.SpaceGUID = config->SpaceFields.GUID;
    info.SpaceURL = ResourcePath("spaces", info.SpaceGUID);
  }
  return ConfigFault::kNone;
}

}  // namespace

const global::UserInfo& CurrentUserInfo() {
  std::optional<global::UserInfo>& current = global::CurrentUserInfo();
  if (current) return *current;
  // Made at once, so that a failure below still leaves the run with one record.
  global::UserInfo& info = current.emplace();

  std::string path = ConfigPath();
  switch (ReadTarget(path, info)) {
    case ConfigFault::kNone:
      break;
    case ConfigFault::kInvalidFile:
      global::UI->Failed("The CF Config file is invalid: %s", path);
      break;
    case ConfigFault::kInvalidToken:
      global::UI->Failed("The CF Config file has an invalid access token: %s", path);
      break;
  }
  return info;
}

std::optional<global::UserInfo> FreshUserInfo() {
  global::UserInfo info;
  if (ReadTarget(ConfigPath(), info) != ConfigFault::kNone) return std::nullopt;
  return info;
}

}  // namespace zorvit::cf
