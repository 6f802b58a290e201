/*
 * Reads a UAA server's public key set. FetchTokenKeys builds a client from the target's TLS
 * settings, GETs /token_keys without credentials, and gives the body to DecodeTokenKeys.
 * DecodeTokenKeys turns each array element into a TokenKey. OnTarget joins a target URL and a
 * path.
 */
#include "uaa/token_keys.h"

#include "json/json.h"
#include "uaa/http.h"

namespace zorvit::uaa {

base::Result<std::vector<TokenKey>> DecodeTokenKeys(std::string_view body) {
  auto set = json::Parse(body);
  const json::Json* keys = set ? json::Member(*set, "keys") : nullptr;
  // An unparsable body, a missing "keys" member and a non-array one all give the same error.
  if (!keys || !keys->is_array()) return base::Error{"the answer is not a key set"};
  std::vector<TokenKey> found;
  for (const json::Json& key : *keys) {
    // A single non-object element rejects the whole set rather than being skipped.
    if (!key.is_object()) return base::Error{"the answer is not a key set"};
    found.push_back({json::String(key, "kid"), json::String(key, "kty"), json::String(key, "alg"),
                     json::String(key, "n"), json::String(key, "e"), json::String(key, "crv"),
                     json::String(key, "x"), json::String(key, "y"), json::String(key, "value")});
  }
  return found;
}

std::string OnTarget(const std::string& targetURL, std::string_view path) {
  std::string url = targetURL;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url.append(path);
}

base::Result<std::vector<TokenKey>> FetchTokenKeys(const Target& target) {
  auto tls = NewTLSConfig(target.SkipSslVerify(), target.CaCertFile());
  if (!tls.ok()) return base::Error{tls.error()};
  auto client = NewHttpClient(std::move(*tls));
  HttpRequest request{
      "GET", OnTarget(target.URL(), "/token_keys"), {{"Accept", "application/json"}}, std::nullopt};
  auto response = client->Do(request);
  if (!response.ok()) return base::Error{response.error()};
  if (response->status >= 400) return base::Error{InvalidStatusText(response->status)};
  // The body's read error is returned only after the status check passes.
  if (response->bodyError) return base::Error{*response->bodyError};
  return DecodeTokenKeys(response->body);
}

}  // namespace zorvit::uaa
