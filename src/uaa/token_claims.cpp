/*
 * Decodes the payload segment of a JSON Web Token into TokenClaims without checking its signature,
 * and tests the token's time claims against the clock. The factory splits the token on dots and
 * base64url-decodes the middle segment with DecodeSegment. DecodeClaims then scans that JSON in
 * one pass, sending each member through a table of claim names to typed readers. A wrong type on
 * any matched claim, malformed JSON or bytes after the object make the whole decode fail.
 */
#include "uaa/token_claims.h"

#include <charconv>
#include <ctime>
#include <iterator>
#include <optional>

#include "base/base64.h"
#include "base/strings.h"
#include "json/scanned_fields.h"
#include "json/scanner.h"

namespace zorvit::uaa {
namespace {

using json::Scanner;

// Strict reads: the value must have the field's type, else `bad` is set;
// null gives the empty value. Each consumes the value and returns false only
// when the JSON is malformed.
bool ReadClaimText(Scanner& in, std::string& field, bool& bad) {
  json::ScannedText text;
  bool ok = json::ReadText(in, text);
  field = std::move(text.text);
  // `bad` only goes from false to true, so one mistyped claim spoils the decode while scanning
  // still carries on.
  bad = bad || text.bad;
  return ok;
}

bool ReadInteger(Scanner& in, std::int64_t& field, bool& bad) {
  field = 0;
  Scanner::Kind kind = in.Peek();
  // Null leaves the field at 0 and is not a type error.
  if (kind == Scanner::Kind::kNull) return in.ReadNull();
  std::string_view rest = in.Rest();
  if (!in.Skip()) return false;
  // The number's text is what Skip consumed: the rest before it minus the rest after it.
  std::string_view number = rest.substr(0, rest.size() - in.Rest().size());
  // A fraction or an exponent does not fit, nor does a whole number beyond 64 bits.
  const char* end = number.data() + number.size();
  auto [stop, error] = std::from_chars(number.data(), end, field);
  // Any non-number skipped here, such as the string "5" or an object, sets bad. So do 1.5, 1e3 and
  // 2^64, where from_chars stops early or overflows.
  bad = bad || kind != Scanner::Kind::kNumber || error != std::errc() || stop != end;
  return true;
}

bool ReadTextList(Scanner& in, std::vector<std::string>& field, bool& bad) {
  field.clear();
  Scanner::Kind kind = in.Peek();
  if (kind == Scanner::Kind::kNull) return in.ReadNull();
  // A single string where a list is expected, such as "scope":"openid", is a type error and not a
  // one-element list.
  if (kind != Scanner::Kind::kArray) {
    bad = true;
    return in.Skip();
  }
  // Each element is appended first and then read into its place.
  return in.ReadArray([&] { return ReadClaimText(in, field.emplace_back(), bad); });
}

// `exp`, recording whether the token has one (null counts as none).
bool Expiry(Scanner& in, TokenClaims& claims, bool& bad) {
  // Tested before ReadInteger consumes the value, so a null or mistyped exp leaves HasExpiry
  // false.
  claims.HasExpiry = in.Peek() == Scanner::Kind::kNumber;
  return ReadInteger(in, claims.ExpiresAt, bad);
}

using Read = bool (*)(Scanner&, TokenClaims&, bool&);

struct Slot {
  std::string_view key;
  Read read;
};

template <std::string TokenClaims::*Field>
bool Text(Scanner& in, TokenClaims& claims, bool& bad) {
  return ReadClaimText(in, claims.*Field, bad);
}
template <std::int64_t TokenClaims::*Field>
bool Integer(Scanner& in, TokenClaims& claims, bool& bad) {
  return ReadInteger(in, claims.*Field, bad);
}
template <std::vector<std::string> TokenClaims::*Field>
bool TextList(Scanner& in, TokenClaims& claims, bool& bad) {
  return ReadTextList(in, claims.*Field, bad);
}

// Names are matched against these without regard to case, and picks in DecodeClaims are built in
// this same order.
constexpr Slot kSlots[] = {
    {"jti", &Text<&TokenClaims::ID>},
    {"sub", &Text<&TokenClaims::Subject>},
    {"scope", &TextList<&TokenClaims::Scopes>},
    {"client_id", &Text<&TokenClaims::ClientID>},
    {"grant_type", &Text<&TokenClaims::GrantType>},
    {"user_id", &Text<&TokenClaims::UserID>},
    {"origin", &Text<&TokenClaims::Origin>},
    {"user_name", &Text<&TokenClaims::UserName>},
    {"email", &Text<&TokenClaims::Email>},
    {"auth_time", &Integer<&TokenClaims::AuthTime>},
    {"iat", &Integer<&TokenClaims::IssuedAt>},
    {"exp", &Expiry},
    {"iss", &Text<&TokenClaims::Issuer>},
    {"zid", &Text<&TokenClaims::ZoneID>},
    {"aud", &TextList<&TokenClaims::Audience>},
    {"nbf", &Integer<&TokenClaims::NotBefore>},
};

// Read in one pass without a tree: every completion decodes cf's token.
// Every member whose name matches a claim's without regard to case must have
// the claim's type; the value kept is the member a look-up by name picks.
std::optional<TokenClaims> DecodeClaims(std::string_view bytes) {
  Scanner in(bytes);
  // Anything but an object at the top level, an array for instance, yields no claims.
  if (in.Peek() != Scanner::Kind::kObject) return std::nullopt;
  std::vector<json::MemberPick> picks;
  picks.reserve(std::size(kSlots));
  // One MemberPick per slot, in slot order, so picks[i] belongs to kSlots[i].
  for (const Slot& slot : kSlots) picks.emplace_back(slot.key);
  TokenClaims claims;
  bool bad = false;
  bool ok = in.ReadObject([&](const std::string& key) {
    for (std::size_t i = 0; i < std::size(kSlots); ++i) {
      if (!base::EqualFold(key, kSlots[i].key)) continue;
      // When the pick takes this spelling, the value fills claims. Otherwise it is still read, and
      // type-checked, into a scratch copy that is thrown away.
      if (picks[i].Takes(key)) return kSlots[i].read(in, claims, bad);
      TokenClaims scratch;
      return kSlots[i].read(in, scratch, bad);
    }
    // Members matching no claim are skipped without any type check.
    return in.Skip();
  });
  // AtEnd rejects bytes after the object, such as a second object.
  if (!ok || bad || !in.AtEnd()) return std::nullopt;
  return claims;
}

class tokenClaimsFactory : public TokenClaimsFactoryInterface {
 public:
  base::Result<TokenClaims> New(const std::string& token) override {
    std::vector<std::string> segments = base::Split(token, ".");
    // "a.b" and "a.b.c.d" both fail here. The third segment is counted but never read.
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
  // A 22-character segment has remainder 2 and gets "==" appended; a length that is already a
  // multiple of four gets nothing.
  if (std::size_t rest = padded.size() % 4; rest != 0) padded.append(4 - rest, '=');
  return base::DecodeBase64URL(padded);
}

base::Status TokenClaims::IsValid() const {
  // The seconds since the epoch from std::time serve as the `now` for IsValidAt.
  return IsValidAt(static_cast<std::int64_t>(std::time(nullptr)));
}

base::Status TokenClaims::IsValidAt(std::int64_t now) const {
  // An absent exp reads as 0, which is at or before any present time, so a token without exp
  // counts as expired.
  if (ExpiresAt < 0 || ExpiresAt <= now) return base::Error{"Token is expired"};
  // The checks run in this order, so an expired token is reported as expired even when its other
  // times are also wrong.
  if (IssuedAt < 0 || IssuedAt > now) return base::Error{"Token used before issued"};
  // An absent nbf reads as 0, so only a negative nbf or one later than now fails here.
  if (NotBefore < 0 || NotBefore > now) return base::Error{"Token is not valid yet"};
  return base::Ok();
}

}  // namespace zorvit::uaa
