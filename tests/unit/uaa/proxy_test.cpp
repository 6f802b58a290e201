#include "uaa/proxy.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zorvit::uaa {
namespace {

TEST(ProxyTest, ChoosesByScheme) {
  ProxyEnvironment both{"http://hp:1", "https://sp:2", ""};
  ProxyEnvironment httpOnly{"http://hp:1", "", ""};
  ProxyEnvironment httpsOnly{"", "https://sp:2", ""};
  struct Case {
    std::string url;
    ProxyEnvironment environment;
    std::string want;
  } cases[] = {
      {"https://uaa.example.com", both, "https://sp:2"},
      {"http://uaa.example.com/x", both, "http://hp:1"},
      {"https://uaa.example.com", httpOnly, "http://hp:1"},  // https falls back to HTTP_PROXY
      {"http://uaa.example.com", httpsOnly, ""},             // but not the other way round
      {"https://uaa.example.com", {}, ""},
      {"HTTPS://uaa.example.com", httpsOnly, "https://sp:2"},
      {"https://uaa.example.com", {"", "proxy.corp:3128", ""}, "http://proxy.corp:3128"},
      {"not a url", both, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(SelectProxy(c.url, c.environment), c.want) << c.url;
}

TEST(ProxyTest, LoopbackAndNoProxyHostsAreDirect) {
  const std::string proxy = "http://proxy:8080";
  struct Case {
    std::string url, noProxy;
    bool direct;
  } cases[] = {
      {"https://localhost:8443/x", "", true},
      {"https://127.0.0.1:8443", "", true},
      {"https://127.9.9.9", "", true},
      {"https://[::1]:8443", "", true},
      {"https://uaa.example.com", "", false},
      {"https://uaa.example.com", "*", true},
      {"https://uaa.example.com", "example.com", true},
      {"https://example.com", "example.com", true},
      {"https://badexample.com", "example.com", false},
      {"https://uaa.example.com", ".example.com", true},
      {"https://example.com", ".example.com", false},
      {"https://uaa.example.com", "*.example.com", true},
      {"https://example.com", "*.example.com", false},
      {"https://UAA.Example.COM/path", " other.org , EXAMPLE.com ", true},
      {"https://user:pw@uaa.example.com/x", "uaa.example.com", true},
      {"https://uaa.example.com", "uaa.example.com:443", true},  // the scheme's default port
      {"https://uaa.example.com:8443", "uaa.example.com:443", false},
      {"https://uaa.example.com:8443", "uaa.example.com:8443", true},
      {"http://uaa.example.com", "uaa.example.com:80", true},
      {"https://10.1.2.3", "10.0.0.0/8", true},
      {"https://11.1.2.3", "10.0.0.0/8", false},
      {"https://192.168.1.1:9000", "192.168.1.1", true},
      {"https://192.168.1.1:9000", "192.168.1.1:9001", false},
      {"https://[2001:db8::5]", "2001:db8::/32", true},
      {"https://[2001:db9::5]", "2001:db8::/32", false},
      {"https://[2001:db8::1]:443", "[2001:db8::1]:443", true},
      {"https://uaa.example.com", ",,", false},
  };
  for (const auto& c : cases) {
    ProxyEnvironment environment{"", proxy, c.noProxy};
    EXPECT_EQ(SelectProxy(c.url, environment), c.direct ? "" : proxy)
        << c.url << " with NO_PROXY=" << c.noProxy;
  }
}

TEST(ProxyTest, ReadsUpperCaseNamesFirst) {
  const char* names[] = {"HTTP_PROXY",  "http_proxy", "HTTPS_PROXY",
                         "https_proxy", "NO_PROXY",   "no_proxy"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  setenv("HTTP_PROXY", "upper", 1);
  setenv("http_proxy", "lower", 1);
  setenv("HTTPS_PROXY", "", 1);  // empty counts as unset
  setenv("https_proxy", "lower-s", 1);
  unsetenv("NO_PROXY");
  setenv("no_proxy", "lower-no", 1);
  ProxyEnvironment environment = ProxyEnvironmentFromProcess();
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  EXPECT_EQ(environment.httpProxy, "upper");
  EXPECT_EQ(environment.httpsProxy, "lower-s");
  EXPECT_EQ(environment.noProxy, "lower-no");
}

}  // namespace
}  // namespace zorvit::uaa
