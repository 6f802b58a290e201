#pragma once
// The server-info client: a probe that shows a UAA server answers at a URL
// with the given TLS settings, before any secret is asked for.

#include <memory>
#include <string>

#include "base/process_value.h"
#include "base/result.h"

namespace zorvit::uaa {

class InfoClient {
 public:
  virtual ~InfoClient() = default;
  // GETs the base URL followed by "/login"; the transport's error unchanged, or
  // "Invalid status response: %d" for a status of 400 or more.
  virtual base::Status Server() = 0;
};

class InfoClientFactoryInterface {
 public:
  virtual ~InfoClientFactoryInterface() = default;
  // A client for `url`; sends nothing. Fails when the CA file cannot be read
  // (verification on and a file given).
  virtual base::Result<std::unique_ptr<InfoClient>> New(const std::string& url,
                                                        bool skipSslValidation,
                                                        const std::string& caCertFile) = 0;
};

extern base::ProcessValue<InfoClientFactoryInterface> InfoClientFactory;

}  // namespace zorvit::uaa
