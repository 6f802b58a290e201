#pragma once
// The HTTP client every UAA client object owns: TLS settings fixed when it is
// made, a proxy chosen per request from the environment, no time-outs, no
// cookies, redirects not followed. Each client keeps one connection cache of
// its own; nothing is shared between client objects.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"

namespace zorvit::uaa {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // "GET", "POST", "PUT", "DELETE", "HEAD"...
  std::string url;
  Headers headers;  // sent as given; "Accept" and "Content-Type" only when given
  std::optional<std::string> body;
};

struct HttpResponse {
  int status = 0;
  std::string statusLine;  // "HTTP/1.1 404 Not Found", as received
  Headers headers;
  std::string body;  // what was read of it
  // Set when the status and headers arrived but reading the body failed.
  std::optional<std::string> bodyError;

  // The first value of header `name` (any case), or the empty text.
  std::string Header(std::string_view name) const;
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request and reads the answer; an error when no answer arrived
  // (libcurl missing, name resolution, connection, proxy, TLS verification).
  virtual base::Result<HttpResponse> Do(const HttpRequest& request) = 0;
};

// Which certificates a client trusts.
struct TLSConfig {
  bool skipVerify = false;  // neither the chain nor the host name is checked
  // PEM text of the only trusted roots, read from the CA file when the client
  // was made; the system's roots when unset.
  std::optional<std::string> roots;
  std::string rootsFile;  // where `roots` came from
};

// The TLS configuration for `skipSslValidation` and `caCertFile`: the CA file
// is ignored when verification is skipped, else read whole; an error when it
// cannot be read.
base::Result<TLSConfig> NewTLSConfig(bool skipSslValidation, const std::string& caCertFile);

// A client with its own connection cache; sends nothing until asked.
std::unique_ptr<HttpClient> NewHttpClient(TLSConfig tls);

// The error of a refused answer: "Invalid status response: %d".
std::string InvalidStatusText(int status);

}  // namespace zorvit::uaa
