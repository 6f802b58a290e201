/*
 * Chooses a proxy per URL. SelectProxy splits the URL into scheme, host and port with
 * ParseDestination and picks that scheme's proxy from a ProxyEnvironment. It then drops the proxy
 * for localhost, for loopback addresses and for any NO_PROXY entry that Bypassed matches.
 * Addresses from the URL and from NO_PROXY alike are compared in one 16-byte form, so IPv4 hosts
 * and IPv4 networks meet in the IPv4-mapped range. Host names are lower-cased on both sides before
 * suffix matching.
 */
#include "uaa/proxy.h"

#include <arpa/inet.h>

#include <array>
#include <cstring>
#include <optional>
#include <tuple>

#include "base/strings.h"

namespace zorvit::uaa {
namespace {

// An address in its 16-byte form (IPv4 as an IPv4-mapped IPv6 address).
using Address = std::array<unsigned char, 16>;

std::optional<Address> ParseAddress(const std::string& text) {
  Address address{};
  in_addr v4;
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    address[10] = address[11] = 0xFF;
    std::memcpy(&address[12], &v4, 4);
    return address;
  }
  if (inet_pton(AF_INET6, text.c_str(), address.data()) == 1) return address;
  return std::nullopt;
}

bool IsMappedV4(const Address& address) {
  for (int i = 0; i < 10; ++i) {
    if (address[i] != 0) return false;
  }
  return address[10] == 0xFF && address[11] == 0xFF;
}

// Any 127.x.y.z in mapped form counts, but of IPv6 only ::1 exactly.
bool IsLoopback(const Address& address) {
  if (IsMappedV4(address)) return address[12] == 127;
  Address one{};
  one[15] = 1;
  return address == one;
}

// "addr/bits" with the bits counted in the 16-byte form.
struct Network {
  Address address;
  int bits;
};

std::optional<Network> ParseNetwork(const std::string& text) {
  auto slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  auto address = ParseAddress(text.substr(0, slash));
  std::string bitsText = text.substr(slash + 1);
  if (!address || bitsText.empty() || bitsText.size() > 3 ||
      bitsText.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  // At most three digits keeps stoi in range; the per-family limit is checked next.
  int bits = std::stoi(bitsText);
  bool v4 = text.find(':') == std::string::npos;
  if (bits > (v4 ? 32 : 128)) return std::nullopt;
  return Network{*address, v4 ? bits + 96 : bits};
}

bool Contains(const Network& network, const Address& address) {
  // Compares from the most significant bit of byte 0 onward; 104 bits checks bytes 0 to 12 whole,
  // and 0 bits matches every address.
  for (int bit = 0; bit < network.bits; ++bit) {
    int mask = 0x80 >> (bit % 8);
    if ((network.address[bit / 8] & mask) != (address[bit / 8] & mask)) return false;
  }
  return true;
}

// Host and port of "host:port" or "[v6]:port"; nothing when the text has no port part.
std::optional<std::pair<std::string, std::string>> SplitHostPort(const std::string& text) {
  if (!text.empty() && text[0] == '[') {
    auto close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    return std::pair{text.substr(1, close - 1), text.substr(close + 2)};
  }
  auto colon = text.rfind(':');
  // A bare IPv6 address has more than one colon and counts as having no port, so the whole text
  // stays the host.
  if (colon == std::string::npos || text.find(':') != colon) return std::nullopt;
  return std::pair{text.substr(0, colon), text.substr(colon + 1)};
}

struct Destination {
  std::string scheme, host, port;
};

std::optional<Destination> ParseDestination(std::string_view url) {
  auto separator = url.find("://");
  if (separator == std::string_view::npos) return std::nullopt;
  Destination destination;
  destination.scheme = base::ToLower(url.substr(0, separator));
  std::string_view authority = url.substr(separator + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  // User info before the last '@' is dropped.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  std::string text(authority);
  if (auto split = SplitHostPort(text)) {
    destination.host = split->first;
    destination.port = split->second;
  } else {
    destination.host = text;
    // A bracketed IPv6 literal without a port loses its brackets so that ParseAddress can read it.
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
      destination.host = text.substr(1, text.size() - 2);
    }
  }
  if (destination.port.empty()) {
    // Every scheme but https defaults to 80; NO_PROXY ports are compared against this.
    destination.port = destination.scheme == "https" ? "443" : "80";
  }
  destination.host = base::ToLower(destination.host);
  return destination;
}

bool Bypassed(const Destination& destination, const std::string& noProxy) {
  auto address = ParseAddress(destination.host);
  for (const std::string& item : base::Split(noProxy, ",")) {
    std::string entry = base::ToLower(base::TrimSpace(item));
    // Empty entries, e.g. from ",,", are skipped.
    if (entry.empty()) continue;
    if (entry == "*") return true;
    if (auto network = ParseNetwork(entry)) {
      if (address && Contains(*network, *address)) return true;
      // A CIDR entry never falls through to name matching, even when the destination is a host
      // name.
      continue;
    }
    std::string host = entry, port;
    if (auto split = SplitHostPort(entry)) {
      std::tie(host, port) = *split;
      // An entry like ":8080" with no host matches nothing.
      if (host.empty()) continue;
    }
    bool portMatches = port.empty() || port == destination.port;
    if (auto entryAddress = ParseAddress(host)) {
      if (address && *address == *entryAddress && portMatches) return true;
      continue;
    }
    // "*.example.com" becomes ".example.com". The leading dot stops "notexample.com" from matching
    // "example.com".
    if (base::StartsWith(host, "*.")) host.erase(0, 1);
    // "example.com" matches itself and its sub-domains; ".example.com" only the sub-domains.
    bool matchesItself = host[0] != '.';
    if (matchesItself) host = "." + host;
    bool hostMatches = base::EndsWith(destination.host, host) ||
                       (matchesItself && destination.host == host.substr(1));
    if (hostMatches && portMatches) return true;
  }
  return false;
}

std::string FirstSet(const char* upper, const char* lower) {
  std::string value = base::GetEnv(upper);
  // An empty upper-case value falls back to the lower-case one.
  return value.empty() ? base::GetEnv(lower) : value;
}

}  // namespace

ProxyEnvironment ProxyEnvironmentFromProcess() {
  return ProxyEnvironment{FirstSet("HTTP_PROXY", "http_proxy"),
                          FirstSet("HTTPS_PROXY", "https_proxy"), FirstSet("NO_PROXY", "no_proxy")};
}

std::string SelectProxy(std::string_view url, const ProxyEnvironment& environment) {
  auto destination = ParseDestination(url);
  if (!destination) return "";
  std::string proxy;
  if (destination->scheme == "https") proxy = environment.httpsProxy;
  // Schemes other than http and https get no proxy; https falls back to HTTP_PROXY.
  if (proxy.empty() && (destination->scheme == "https" || destination->scheme == "http")) {
    proxy = environment.httpProxy;
  }
  if (proxy.empty()) return "";
  // Only the exact name localhost; its sub-domains go through NO_PROXY like any host.
  if (destination->host == "localhost") return "";
  if (auto address = ParseAddress(destination->host); address && IsLoopback(*address)) return "";
  if (Bypassed(*destination, environment.noProxy)) return "";
  return proxy.find("://") == std::string::npos ? "http://" + proxy : proxy;
}

}  // namespace zorvit::uaa
