/*
 * Tests VerifyTokenSignature, which picks the key a token names by kid (or the only listed key
 * when it names none), and checks the key's type and stated algorithm against the header's alg. It
 * then checks the signature: RSA keys may be given as base64url n and e, as standard base64 with a
 * leading sign byte, or as PEM alone, and EC keys on P-256. On success it returns the id of the
 * key used. The fixed tokens are varied by replacing one segment while keeping the signature, so
 * the changed token no longer matches it. Every refusal gives its own message naming the key or
 * the algorithm.
 */
#include "uaa/token_signature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "uaa/token_keys.h"

namespace zorvit::uaa {
namespace {

// A 1024-bit RSA key and a P-256 key made with the openssl command, and
// tokens it signed with them ("openssl dgst -sign"), all with the claims
// {"iss":"https://uaa.example.com/oauth/token","client_id":"admin","scope":["uaa.admin"]}.
constexpr char kModulus[] =
    "uOyTZ3qG3mRtGcJTuQQtb7JEy8dy-Qt-i214Rvu6lTXM8THWMteDoPV_tynfk2jp9koyubb1yNkO7IWFQu24"
    "8kVye0HBNbHdIsZkGzXmfJdz2eDRx81fnvnDePhBmiWiPJu1nyBVgCZ60CN94orC2rvP27Pyig5hXmzLalhF"
    "V_8";
// Used unchanged for both encodings of the modulus.
constexpr char kExponent[] = "AQAB";
// The same numbers as older servers wrote them: standard base64 of Java's
// big-endian bytes, a zero sign byte first.
constexpr char kModulusStandard[] =
    "ALjsk2d6ht5kbRnCU7kELW+yRMvHcvkLfotteEb7upU1zPEx1jLXg6D1f7cp35No6fZKMrm29cjZDuyFhULt"
    "uPJFcntBwTWx3SLGZBs15nyXc9ng0cfNX575w3j4QZolojybtZ8gVYAmetAjfeKKwtq7z9uz8ooOYV5sy2pY"
    "RVf/";
// The same public key as PEM; a key holding only this text must verify like one holding the
// numbers.
constexpr char kPem[] =
    "-----BEGIN PUBLIC KEY-----\nMIGfMA0GCSqGSIb3DQEBAQUAA4GNADCBiQKBgQC47JNneobeZG0ZwlO5B"
    "C1vskTL\nx3L5C36LbXhG+7qVNczxMdYy14Og9X+3Kd+TaOn2SjK5tvXI2Q7shYVC7bjyRXJ7\nQcE1sd0ixmQ"
    "bNeZ8l3PZ4NHHzV+e+cN4+EGaJaI8m7WfIFWAJnrQI33iisLau8/b\ns/KKDmFebMtqWEVX/wIDAQAB\n-----"
    "END PUBLIC KEY-----\n";
// The P-256 point's coordinates, in unpadded base64url.
constexpr char kX[] = "KaXJosC5OIkc7OLRsYDGB1B3qEgrIeafB6qOn82hZjQ";
constexpr char kY[] = "YVxGjKWIRmTW_CD-3ETFo9bOvG_9-MufoPzsr_xqo5o";

constexpr char kRS256[] =  // header {"alg":"RS256","kid":"key-1","typ":"JWT"}
    "eyJhbGciOiJSUzI1NiIsImtpZCI6ImtleS0xIiwidHlwIjoiSldUIn0.eyJpc3MiOiJodHRwczovL3VhYS5l"
    "eGFtcGxlLmNvbS9vYXV0aC90b2tlbiIsImNsaWVudF9pZCI6ImFkbWluIiwic2NvcGUiOlsidWFhLmFkbWlu"
    "Il19.AxxfQX-dK6TOjy3L52Ocxo4qYM5m-lTNno1rKNQqoiopPq0AT4cxcsn3lOI4SCmQUei77CwEuCL9Odk"
    "fX_PeDDbjiqnKGm6OqfrxikrtaP5ne66mpQA_32mb1Nf4i02_Pu53SwyFMBghnR6xGuYGn_Cn2_SHXE2v392"
    "hgfOoQzQ";
constexpr char kRS384[] =  // {"alg":"RS384","kid":"key-1"}
    "eyJhbGciOiJSUzM4NCIsImtpZCI6ImtleS0xIn0.eyJpc3MiOiJodHRwczovL3VhYS5leGFtcGxlLmNvbS9v"
    "YXV0aC90b2tlbiIsImNsaWVudF9pZCI6ImFkbWluIiwic2NvcGUiOlsidWFhLmFkbWluIl19.WhMQS_N2hjb"
    "D2cxq31WyrLyqTUhfSSKmOiKRRh7Az_DqGlzz4n2-m-fR2BHmLdbqpmNxlOg3Bjug8id9dCVnLtWJS65COzG"
    "SRSiorIMdOhbnIzit-tNWYn0JVd1Yl23AWD160sfEkjAYT8EizUZUfpcswll80WDVwc7RJ2jExak";
constexpr char kRS512[] =  // {"alg":"RS512","kid":"key-1"}
    "eyJhbGciOiJSUzUxMiIsImtpZCI6ImtleS0xIn0.eyJpc3MiOiJodHRwczovL3VhYS5leGFtcGxlLmNvbS9v"
    "YXV0aC90b2tlbiIsImNsaWVudF9pZCI6ImFkbWluIiwic2NvcGUiOlsidWFhLmFkbWluIl19.DpGXhS8bUqf"
    "agkL3VFA-GKzaAUj8HzPnCBL15oJKU4V1PYarFIcbOUrF06Cy9d6zwycJqXjnSNtU6tfRnSTMkdE9zsmyF74"
    "neVbuZSzlNcwe_OYNfaO1A8QwRPJU6oCUzH3KJTw9p3qu6KD094mK9ox51Sra5L3nDg992k8rLuI";
constexpr char kRS256WithoutKid[] =  // {"alg":"RS256"}
    "eyJhbGciOiJSUzI1NiJ9.eyJpc3MiOiJodHRwczovL3VhYS5leGFtcGxlLmNvbS9vYXV0aC90b2tlbiIsImN"
    "saWVudF9pZCI6ImFkbWluIiwic2NvcGUiOlsidWFhLmFkbWluIl19.o4d9jNkWtFUjrNju9VIUQywAFV7jpn"
    "1FC0ecjDf7n86TcIgi8Gar4bkZaU4BzCIfEylzckumtv7cwyqviEOoaod8GzO6Wkhx6ykMBOUpSbavNyIXpx"
    "EK1xTjU2lV7Ckac1VBJd0HUsDWd9tdYVsGs6EU6M4Mn-rsGaP53iVlipY";
constexpr char kES256[] =  // {"alg":"ES256","kid":"ec-1"}
    "eyJhbGciOiJFUzI1NiIsImtpZCI6ImVjLTEifQ.eyJpc3MiOiJodHRwczovL3VhYS5leGFtcGxlLmNvbS9vY"
    "XV0aC90b2tlbiIsImNsaWVudF9pZCI6ImFkbWluIiwic2NvcGUiOlsidWFhLmFkbWluIl19.Pcnu6Gcsvrcs"
    "46hjfaewOuz5BSSqrmLJFE9hI6RZcHy_72IVQjcWGQ70rmL4Mwk4bcQW-71bKj5EaiJP2LcAqg";

// Holds the numbers and no PEM. The algorithm defaults to RS256, and passing "" gives a key that
// states no algorithm.
TokenKey Rsa(std::string id, std::string algorithm = "RS256") {
  TokenKey key;
  key.ID = std::move(id);
  key.Type = "RSA";
  key.Algorithm = std::move(algorithm);
  key.Modulus = kModulus;
  key.Exponent = kExponent;
  return key;
}

// An RSA key of another modulus: no token here matches it.
TokenKey OtherRsa(std::string id) {
  TokenKey key = Rsa(std::move(id));
  // Swaps one character for another base64url letter, so the modulus still decodes but is a
  // different number.
  key.Modulus[10] = key.Modulus[10] == 'A' ? 'B' : 'A';
  return key;
}

// The algorithm is fixed to ES256, and only the curve can vary, so a key on another curve can be
// tried.
TokenKey Ec(std::string id, std::string curve = "P-256") {
  TokenKey key;
  key.ID = std::move(id);
  key.Type = "EC";
  key.Algorithm = "ES256";
  key.Curve = std::move(curve);
  key.X = kX;
  key.Y = kY;
  return key;
}

// Splits at the first two dots into header, payload and signature; the fixed tokens used here have
// exactly three segments.
std::vector<std::string> Segments(const std::string& token) {
  std::size_t first = token.find('.');
  std::size_t second = token.find('.', first + 1);
  return {token.substr(0, first), token.substr(first + 1, second - first - 1),
          token.substr(second + 1)};
}

// `token` with another header or payload, its signature kept.
std::string WithHeader(const std::string& token, const std::string& header) {
  // The header is re-encoded as base64url while the old signature is kept, so the signed input
  // changes.
  auto parts = Segments(token);
  return base::EncodeBase64URL(header) + "." + parts[1] + "." + parts[2];
}
std::string WithPayload(const std::string& token, const std::string& payload) {
  auto parts = Segments(token);
  return parts[0] + "." + base::EncodeBase64URL(payload) + "." + parts[2];
}
std::string WithSignature(const std::string& token, const std::string& signature) {
  auto parts = Segments(token);
  return parts[0] + "." + parts[1] + "." + signature;
}

TEST(TokenSignatureTest, ASignatureChecksWithTheKeyTheTokenNames) {
  // The numbers are cleared so that only the PEM value can supply the key.
  TokenKey pemOnly = Rsa("key-1");
  pemOnly.Modulus.clear();
  pemOnly.Exponent.clear();
  pemOnly.Value = kPem;
  // The modulus is in the standard alphabet with a leading zero byte, as in kModulusStandard.
  TokenKey older = Rsa("key-1");
  older.Modulus = kModulusStandard;
  older.Exponent = "AQAB";
  struct Case {
    const char* name;
    std::string token;
    std::vector<TokenKey> keys;
    std::string keyID;
  } cases[] = {
      {"RS256, the key named listed after another",
       kRS256,
       {OtherRsa("key-0"), Rsa("key-1")},
       "key-1"},
      {"RS384", kRS384, {Rsa("key-1", "RS384")}, "key-1"},
      {"RS512 with a key that states no algorithm", kRS512, {Rsa("key-1", "")}, "key-1"},
      {"no kid: the only key", kRS256WithoutKid, {Rsa("only")}, "only"},
      {"ES256", kES256, {Rsa("key-1"), Ec("ec-1")}, "ec-1"},
      {"the key as PEM alone", kRS256, {pemOnly}, "key-1"},
      {"n in standard base64 with a sign byte", kRS256, {older}, "key-1"},
  };
  for (const Case& c : cases) {
    // Each case must verify and return the id of the key that matched. The no-kid case returns
    // "only", and the ES256 case skips an RSA key listed first.
    auto verified = VerifyTokenSignature(c.token, c.keys);
    ASSERT_TRUE(verified.ok()) << c.name << ": " << verified.error();
    EXPECT_EQ(*verified, c.keyID) << c.name;
  }
}

TEST(TokenSignatureTest, WhatDoesNotMatchIsNamed) {
  const std::string badSignature = "bad signature: the token does not match key key-1";
  // A MAC key is refused by its type before any signature check.
  TokenKey shared;
  shared.ID = "key-1";
  shared.Type = "MAC";
  shared.Algorithm = "HS256";
  shared.Value = "tokenkey";
  // An RSA key with neither numbers nor PEM, so it cannot be read.
  TokenKey noNumbers;
  noNumbers.ID = "key-1";
  noNumbers.Type = "RSA";
  noNumbers.Algorithm = "RS256";
  TokenKey notBase64 = Rsa("key-1");
  notBase64.Modulus = "not*base64";
  // Kept so that four characters can be cut from a valid ES256 signature.
  auto es256Signature = Segments(kES256)[2];
  struct Case {
    const char* name;
    std::string token;
    std::vector<TokenKey> keys;
    std::string error;
  } cases[] = {
      {"a changed payload",
       WithPayload(kRS256, R"({"iss":"https://uaa.example.com/oauth/token","client_id":"admin",)"
                           R"("scope":["uaa.admin","scim.write"]})"),
       {Rsa("key-1")},
       badSignature},
      {"another key under the kid", kRS256, {OtherRsa("key-1")}, badSignature},
      {"a signature cut short",
       WithSignature(kRS256, Segments(kRS256)[2].substr(8)),
       {Rsa("key-1")},
       badSignature},
      {"a signature that is not base64url",
       WithSignature(kRS256, "a*b"),
       {Rsa("key-1")},
       badSignature},
      {"an ES256 signature of another length",
       WithSignature(kES256, es256Signature.substr(0, es256Signature.size() - 4)),
       {Ec("ec-1")},
       "bad signature: the token does not match key ec-1"},
      {"an unknown kid",
       kRS256,
       {Rsa("key-0"), Rsa("key-2")},
       R"(no key with kid "key-1" among "key-0", "key-2")"},
      {"a kid and no keys", kRS256, {}, R"(no key with kid "key-1": none is listed)"},
      {"no kid and several keys",
       kRS256WithoutKid,
       {Rsa("a"), Rsa("b")},
       R"(the token names no key (kid) and several are listed: "a", "b")"},
      {"no kid and no keys", kRS256WithoutKid, {}, "no key is listed"},
      {"a token signed with a shared key",
       WithHeader(kRS256, R"({"alg":"HS256","kid":"legacy-token-key","typ":"JWT"})"),
       {Rsa("key-1")},
       "the token is signed with a shared key (HS256), which cannot be checked without its "
       "secret"},
      {"a shared key listed",
       kRS256,
       {shared},
       "key key-1 is a shared key (MAC), which cannot be checked without its secret"},
      {"an EC key for RS256",
       kRS256,
       {Ec("key-1")},
       R"(key key-1 is of type "EC", the token is signed with RS256)"},
      {"a key for another algorithm",
       kRS512,
       {Rsa("key-1", "RS256")},
       "key key-1 is for RS256, the token is signed with RS512"},
      {"alg none",
       WithHeader(kRS256, R"({"alg":"none","kid":"key-1"})"),
       {Rsa("key-1")},
       "the token is not signed"},
      {"no alg",
       WithHeader(kRS256, R"({"kid":"key-1"})"),
       {Rsa("key-1")},
       "the token is not signed"},
      {"an algorithm not supported",
       WithHeader(kRS256, R"({"alg":"PS256","kid":"key-1"})"),
       {Rsa("key-1")},
       R"(algorithm "PS256" is not supported)"},
      {"a header that is not JSON",
       WithHeader(kRS256, "not json"),
       {Rsa("key-1")},
       "the token's header cannot be read"},
      {"two segments",
       Segments(kRS256)[0] + "." + Segments(kRS256)[1],
       {Rsa("key-1")},
       "the token's header cannot be read"},
      {"an RSA key without numbers or PEM", kRS256, {noNumbers}, "key key-1 cannot be read"},
      {"a modulus that is not base64", kRS256, {notBase64}, "key key-1 cannot be read"},
      {"an EC key on another curve", kES256, {Ec("ec-1", "P-384")}, "key ec-1 cannot be read"},
  };
  // An HS256 header is refused before the kid lookup, since "legacy-token-key" is listed nowhere
  // and still gets the shared-key message. A header that cannot be read, as with two segments, is
  // reported before the keys are looked at. A key's stated algorithm must equal the header's alg.
  for (const Case& c : cases) {
    auto verified = VerifyTokenSignature(c.token, c.keys);
    ASSERT_FALSE(verified.ok()) << c.name << " verified with " << *verified;
    EXPECT_EQ(verified.error(), c.error) << c.name;
  }
}

// A target with or without a trailing slash gives the same issuer and the same joined URL, without
// a doubled slash.
TEST(TokenSignatureTest, TheIssuerIsTheTargetsTokenEndpoint) {
  for (const char* target : {"https://uaa.example.com", "https://uaa.example.com/"}) {
    EXPECT_EQ(TokenIssuer(target), "https://uaa.example.com/oauth/token") << target;
    EXPECT_EQ(OnTarget(target, "/token_keys"), "https://uaa.example.com/token_keys") << target;
  }
}

}  // namespace
}  // namespace zorvit::uaa
