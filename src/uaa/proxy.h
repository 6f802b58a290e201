#pragma once
// Which proxy a request goes through, from the usual environment variables:
// HTTPS_PROXY for https URLs (falling back to HTTP_PROXY), HTTP_PROXY for http
// URLs, and the hosts of NO_PROXY reached directly. The HTTP client sets the
// choice on every request itself, so libcurl's own reading of these
// variables (which differs) never applies.

#include <string>
#include <string_view>

namespace zorvit::uaa {

struct ProxyEnvironment {
  std::string httpProxy;   // HTTP_PROXY, else http_proxy
  std::string httpsProxy;  // HTTPS_PROXY, else https_proxy
  std::string noProxy;     // NO_PROXY, else no_proxy
};

// The variables as the process sees them now (an empty value counts as unset).
ProxyEnvironment ProxyEnvironmentFromProcess();

// The proxy URL for a request to `url`, or the empty text for a direct
// connection. A proxy given without a scheme is an http proxy. localhost and
// loopback addresses are always reached directly. NO_PROXY is a comma-separated
// list of "*", host names (also matching their sub-domains; a leading "." or
// "*." matches sub-domains only), IP addresses and CIDR ranges, each optionally
// with ":port".
std::string SelectProxy(std::string_view url, const ProxyEnvironment& environment);

}  // namespace zorvit::uaa
