#pragma once
// How callers describe a UAA server and their credentials to the library. The
// targets store's records implement both.

#include <string>

namespace zorvit::uaa {

class Target {
 public:
  virtual ~Target() = default;
  // Path of the CA certificate file, or empty.
  virtual std::string CaCertFile() const = 0;
  // Whether certificate verification is skipped.
  virtual bool SkipSslVerify() const = 0;
  // Base URL of the UAA server.
  virtual std::string URL() const = 0;
};

class Context {
 public:
  virtual ~Context() = default;
  // The access token as the token endpoint returned it.
  virtual std::string AccessToken() const = 0;
  // The token type as the token endpoint returned it ("bearer" for UAA).
  virtual std::string TokenType() const = 0;
};

}  // namespace zorvit::uaa
