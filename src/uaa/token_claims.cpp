#include "uaa/token_claims.h"

#include <ctime>
#include <functional>
#include <limits>

#include "base/base64.h"
#include "base/strings.h"
#include "json/json.h"

namespace zorvit::uaa {
namespace {

using json::Json;

// Strict reads: the value must have the field's type; null leaves the field as it is.
bool ReadText(const Json& value, std::string& field) {
  if (value.is_null()) return true;
  if (!value.is_string()) return false;
  field = value.get<std::string>();
  return true;
}

bool ReadInteger(const Json& value, std::int64_t& field) {
  if (value.is_null()) return true;
  if (value.is_number_unsigned()) {
    auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    field = static_cast<std::int64_t>(number);
    return true;
  }
  if (!value.is_number_integer()) return false;  // a fraction does not fit
  field = value.get<std::int64_t>();
  return true;
}

bool ReadTextList(const Json& value, std::vector<std::string>& field) {
  if (value.is_null()) {
    field.clear();
    return true;
  }
  if (!value.is_array()) return false;
  std::vector<std::string> list;
  for (const Json& element : value) {
    list.emplace_back();
    if (!ReadText(element, list.back())) return false;
  }
  field = std::move(list);
  return true;
}

struct Slot {
  std::string_view key;
  std::function<bool(const Json&, TokenClaims&)> read;
};

Slot Text(std::string_view key, std::string TokenClaims::*field) {
  return {key, [field](const Json& v, TokenClaims& c) { return ReadText(v, c.*field); }};
}
Slot Integer(std::string_view key, std::int64_t TokenClaims::*field) {
  return {key, [field](const Json& v, TokenClaims& c) { return ReadInteger(v, c.*field); }};
}
Slot TextList(std::string_view key, std::vector<std::string> TokenClaims::*field) {
  return {key, [field](const Json& v, TokenClaims& c) { return ReadTextList(v, c.*field); }};
}

const std::vector<Slot>& Slots() {
  static const std::vector<Slot> slots = {
      Text("jti", &TokenClaims::ID),
      Text("sub", &TokenClaims::Subject),
      TextList("scope", &TokenClaims::Scopes),
      Text("client_id", &TokenClaims::ClientID),
      Text("grant_type", &TokenClaims::GrantType),
      Text("user_id", &TokenClaims::UserID),
      Text("origin", &TokenClaims::Origin),
      Text("user_name", &TokenClaims::UserName),
      Text("email", &TokenClaims::Email),
      Integer("auth_time", &TokenClaims::AuthTime),
      Integer("iat", &TokenClaims::IssuedAt),
      Integer("exp", &TokenClaims::ExpiresAt),
      Text("iss", &TokenClaims::Issuer),
      Text("zid", &TokenClaims::ZoneID),
      TextList("aud", &TokenClaims::Audience),
      Integer("nbf", &TokenClaims::NotBefore),
  };
  return slots;
}

std::optional<TokenClaims> DecodeClaims(std::string_view bytes) {
  auto object = json::Parse(bytes);
  if (!object || !object->is_object()) return std::nullopt;
  TokenClaims claims;
  for (const Slot& slot : Slots()) {
    // Every member whose name matches without regard to case must have the
    // right type; the value kept is the one json::Member picks.
    for (const auto& [key, value] : object->items()) {
      TokenClaims scratch;
      if (base::EqualFold(key, slot.key) && !slot.read(value, scratch)) return std::nullopt;
    }
    if (const Json* value = json::Member(*object, slot.key)) slot.read(*value, claims);
  }
  return claims;
}

class tokenClaimsFactory : public TokenClaimsFactoryInterface {
 public:
  base::Result<TokenClaims> New(const std::string& token) override {
    std::vector<std::string> segments = base::Split(token, ".");
    if (segments.size() != 3) return base::Error{"Token contains invalid number of segments"};
    auto bytes = DecodeSegment(segments[1]);
    if (!bytes.ok()) return base::Error{"Failed to decode token claims"};
    auto claims = DecodeClaims(*bytes);
    if (!claims) return base::Error{"Malformed token"};
    return std::move(*claims);
  }
};

std::unique_ptr<TokenClaimsFactoryInterface> NewTokenClaimsFactory() {
  return std::make_unique<tokenClaimsFactory>();
}

}  // namespace

base::ProcessValue<TokenClaimsFactoryInterface> TokenClaimsFactory(&NewTokenClaimsFactory);

base::Result<std::string> DecodeSegment(std::string_view seg) {
  std::string padded(seg);
  if (std::size_t rest = padded.size() % 4; rest != 0) padded.append(4 - rest, '=');
  return base::DecodeBase64URL(padded);
}

base::Status TokenClaims::IsValid() const {
  return IsValidAt(static_cast<std::int64_t>(std::time(nullptr)));
}

base::Status TokenClaims::IsValidAt(std::int64_t now) const {
  if (ExpiresAt < 0 || ExpiresAt <= now) return base::Error{"Token is expired"};
  if (IssuedAt < 0 || IssuedAt > now) return base::Error{"Token used before issued"};
  if (NotBefore < 0 || NotBefore > now) return base::Error{"Token is not valid yet"};
  return std::nullopt;
}

}  // namespace zorvit::uaa
