#include "uaa/token_signature.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "base/format.h"
#include "base/scope_guard.h"
#include "base/strings.h"
#include "json/json.h"
#include "uaa/crypto_library.h"
#include "uaa/token_claims.h"

namespace zorvit::uaa {
namespace {

struct Algorithm {
  std::string_view name;
  std::string_view keyType;  // the kty of the keys it is checked with
  const char* digest;        // libcrypto's name of its hash
  bool ecdsa;                // a JWS signature of r and s side by side, not DER
};

constexpr std::array<Algorithm, 4> kAlgorithms = {{
    {"RS256", "RSA", "SHA256", false},
    {"RS384", "RSA", "SHA384", false},
    {"RS512", "RSA", "SHA512", false},
    {"ES256", "EC", "SHA256", true},
}};

// The DER AlgorithmIdentifier of rsaEncryption, and that of an EC key on P-256.
constexpr unsigned char kRsaKeyAlgorithm[] = {0x30, 0x0d, 0x06, 0x09, 0x2a, 0x86, 0x48, 0x86,
                                              0xf7, 0x0d, 0x01, 0x01, 0x01, 0x05, 0x00};
constexpr unsigned char kP256KeyAlgorithm[] = {0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                               0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a,
                                               0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07};
constexpr std::size_t kP256Size = 32;

template <std::size_t N>
std::string Bytes(const unsigned char (&bytes)[N]) {
  return std::string(reinterpret_cast<const char*>(bytes), N);
}

std::string Der(char tag, std::string_view content) {
  std::string length;
  if (content.size() < 0x80) {
    length.push_back(static_cast<char>(content.size()));
  } else {
    for (std::size_t n = content.size(); n > 0; n >>= 8) {
      length.insert(length.begin(), static_cast<char>(n & 0xff));
    }
    length.insert(length.begin(), static_cast<char>(0x80 | length.size()));
  }
  return std::string(1, tag) + length + std::string(content);
}

// A DER INTEGER of the unsigned big-endian number `bytes`: leading zeros off
// (older servers wrote Java's sign byte), one put back before a high bit.
std::string DerUnsigned(std::string_view bytes) {
  std::size_t start = bytes.find_first_not_of('\0');
  std::string digits =
      start == std::string_view::npos ? std::string(1, '\0') : std::string(bytes.substr(start));
  if (static_cast<unsigned char>(digits[0]) & 0x80) digits.insert(digits.begin(), '\0');
  return Der('\x02', digits);
}

// Base64 in either alphabet, padded or not, line breaks allowed: older
// servers wrote n and e in the standard alphabet, and a PEM body has breaks.
std::optional<std::string> DecodeAnyBase64(std::string_view text) {
  std::string urlSafe;
  for (char c : text) {
    if (c == '+') {
      urlSafe.push_back('-');
    } else if (c == '/') {
      urlSafe.push_back('_');
    } else if (c != '=' && c != '\n' && c != '\r' && c != ' ' && c != '\t') {
      urlSafe.push_back(c);
    }
  }
  auto bytes = DecodeSegment(urlSafe);
  if (!bytes.ok() || bytes->empty()) return std::nullopt;
  return std::move(*bytes);
}

// The DER SubjectPublicKeyInfo inside a PEM "PUBLIC KEY".
std::optional<std::string> FromPem(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
  constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";
  std::size_t begin = pem.find(kBegin);
  std::size_t end = pem.find(kEnd);
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin) {
    return std::nullopt;
  }
  begin += kBegin.size();
  return DecodeAnyBase64(pem.substr(begin, end - begin));
}

// The key as a DER SubjectPublicKeyInfo, the form libcrypto reads any public
// key from; none when its members do not make a key.
std::optional<std::string> PublicKeyDer(const TokenKey& key) {
  if (key.Type == "RSA") {
    if (key.Modulus.empty() && key.Exponent.empty()) return FromPem(key.Value);
    auto n = DecodeAnyBase64(key.Modulus);
    auto e = DecodeAnyBase64(key.Exponent);
    if (!n || !e) return std::nullopt;
    // No unused bits, then the RSAPublicKey: n and e.
    std::string bits = std::string(1, '\0') + Der('\x30', DerUnsigned(*n) + DerUnsigned(*e));
    return Der('\x30', Bytes(kRsaKeyAlgorithm) + Der('\x03', bits));
  }
  auto x = DecodeAnyBase64(key.X);
  auto y = DecodeAnyBase64(key.Y);
  if (key.Curve != "P-256" || !x || !y || x->size() != kP256Size || y->size() != kP256Size) {
    return std::nullopt;
  }
  // No unused bits, then the point uncompressed: 4, x and y.
  std::string bits = std::string{'\0', '\x04'} + *x + *y;
  return Der('\x30', Bytes(kP256KeyAlgorithm) + Der('\x03', bits));
}

// An ECDSA signature as JWS writes it (r then s, each of the curve's size)
// in the DER form libcrypto checks; none for one of another length.
std::optional<std::string> EcdsaDer(std::string_view signature) {
  if (signature.size() != 2 * kP256Size) return std::nullopt;
  return Der('\x30', DerUnsigned(signature.substr(0, kP256Size)) +
                         DerUnsigned(signature.substr(kP256Size)));
}

bool IsSharedKeyType(std::string_view type) {
  return type == "MAC" || type == "oct";
}

std::string KeyName(const TokenKey& key) {
  return key.ID.empty() ? std::string("without a kid") : key.ID;
}

std::string KeyIDs(const std::vector<TokenKey>& keys) {
  std::vector<std::string> ids;
  for (const TokenKey& key : keys) ids.push_back(base::Sprintf("%q", key.ID));
  return base::Join(ids, ", ");
}

// The key the header names, or the only one when it names none.
base::Result<const TokenKey*> PickKey(const std::vector<TokenKey>& keys,
                                      const std::optional<std::string>& keyID) {
  if (keyID) {
    for (const TokenKey& key : keys) {
      if (key.ID == *keyID) return &key;
    }
    if (keys.empty())
      return base::Error{base::Sprintf("no key with kid %q: none is listed", *keyID)};
    return base::Error{base::Sprintf("no key with kid %q among %s", *keyID, KeyIDs(keys))};
  }
  if (keys.size() == 1) return &keys.front();
  if (keys.empty()) return base::Error{"no key is listed"};
  return base::Error{"the token names no key (kid) and several are listed: " + KeyIDs(keys)};
}

// Whether libcrypto finds `signature` over `input` made by the key in `der`;
// an error when the key cannot be read or libcrypto loaded.
base::Result<bool> CheckWithCrypto(const std::string& der, const char* digest,
                                   const std::string& input, const std::string& signature,
                                   const TokenKey& key) {
  auto loaded = LoadCrypto();
  if (!loaded.ok()) return base::Error{loaded.error()};
  const CryptoLibrary& crypto = **loaded;
  // Whatever a failed call queues stays out of later callers' way.
  base::ScopeGuard clear([&crypto] { crypto.clearErrors(); });
  const auto* derBytes = reinterpret_cast<const unsigned char*>(der.data());
  CryptoKey* publicKey = crypto.keyFromDer(nullptr, &derBytes, static_cast<long>(der.size()));
  if (!publicKey) return base::Error{"key " + KeyName(key) + " cannot be read"};
  base::ScopeGuard freeKey([&crypto, publicKey] { crypto.keyFree(publicKey); });
  CryptoDigestContext* context = crypto.contextNew();
  const CryptoDigest* hash = crypto.digestByName(digest);
  if (!context || !hash) {
    if (context) crypto.contextFree(context);
    return base::Error{base::Sprintf("the crypto library cannot compute %s", digest)};
  }
  base::ScopeGuard freeContext([&crypto, context] { crypto.contextFree(context); });
  if (crypto.verifyInit(context, nullptr, hash, nullptr, publicKey) != 1) {
    return base::Error{"key " + KeyName(key) + " cannot be read"};
  }
  return crypto.verify(context, reinterpret_cast<const unsigned char*>(signature.data()),
                       signature.size(), reinterpret_cast<const unsigned char*>(input.data()),
                       input.size()) == 1;
}

}  // namespace

base::Result<std::string> VerifyTokenSignature(const std::string& token,
                                               const std::vector<TokenKey>& keys) {
  std::vector<std::string> segments = base::Split(token, ".");
  auto headerBytes = segments.size() == 3 ? DecodeSegment(segments[0])
                                          : base::Result<std::string>(base::Error{""});
  auto header = headerBytes.ok() ? json::Parse(*headerBytes) : std::nullopt;
  if (!header || !header->is_object()) return base::Error{"the token's header cannot be read"};

  std::string name = json::String(*header, "alg");
  if (base::StartsWith(name, "HS")) {
    return base::Error{base::Sprintf(
        "the token is signed with a shared key (%s), which cannot be checked without its secret",
        name)};
  }
  if (name.empty() || name == "none") return base::Error{"the token is not signed"};
  const Algorithm* algorithm = nullptr;
  for (const Algorithm& known : kAlgorithms) {
    if (known.name == name) algorithm = &known;
  }
  if (!algorithm) return base::Error{base::Sprintf("algorithm %q is not supported", name)};

  const json::Json* kid = json::Member(*header, "kid");
  std::optional<std::string> keyID;
  if (kid && kid->is_string()) keyID = kid->get<std::string>();
  auto picked = PickKey(keys, keyID);
  if (!picked.ok()) return base::Error{picked.error()};
  const TokenKey& key = **picked;
  if (IsSharedKeyType(key.Type)) {
    return base::Error{
        base::Sprintf("key %s is a shared key (%s), which cannot be checked without its secret",
                      KeyName(key), key.Type)};
  }
  if (key.Type != algorithm->keyType) {
    return base::Error{base::Sprintf("key %s is of type %q, the token is signed with %s",
                                     KeyName(key), key.Type, name)};
  }
  if (!key.Algorithm.empty() && key.Algorithm != name) {
    return base::Error{base::Sprintf("key %s is for %s, the token is signed with %s", KeyName(key),
                                     key.Algorithm, name)};
  }
  auto der = PublicKeyDer(key);
  if (!der) return base::Error{"key " + KeyName(key) + " cannot be read"};

  const std::string badSignature = "bad signature: the token does not match key " + KeyName(key);
  auto signature = DecodeSegment(segments[2]);
  if (!signature.ok()) return base::Error{badSignature};
  std::string checked = *signature;
  if (algorithm->ecdsa) {
    auto ecdsa = EcdsaDer(*signature);
    if (!ecdsa) return base::Error{badSignature};
    checked = std::move(*ecdsa);
  }
  auto matches =
      CheckWithCrypto(*der, algorithm->digest, segments[0] + "." + segments[1], checked, key);
  if (!matches.ok()) return base::Error{matches.error()};
  if (!*matches) return base::Error{badSignature};
  return key.ID;
}

std::string TokenIssuer(const std::string& targetURL) {
  return OnTarget(targetURL, "/oauth/token");
}

base::Result<std::string> VerifyToken(const Target& target, const std::string& token) {
  std::string keysURL = OnTarget(target.URL(), "/token_keys");
  auto keys = FetchTokenKeys(target);
  if (!keys.ok()) {
    return base::Error{base::Sprintf("the keys at %s cannot be read: %s", keysURL, keys.error())};
  }
  auto keyID = VerifyTokenSignature(token, *keys);
  if (!keyID.ok()) return base::Error{keyID.error()};
  auto claims = TokenClaimsFactory->New(token);
  if (!claims.ok()) {
    return base::Error{"the token's claims cannot be read: " + claims.error()};
  }
  std::string issuer = TokenIssuer(target.URL());
  if (claims->Issuer != issuer) {
    return base::Error{base::Sprintf("the token is from another issuer: %q, not the target's %q",
                                     claims->Issuer, issuer)};
  }
  return std::move(*keyID);
}

}  // namespace zorvit::uaa
