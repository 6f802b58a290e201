#pragma once
// The server-info client: a probe that shows a UAA server answers at a URL
// with the given TLS settings, before any secret is asked for, and what the
// server tells a log-in to ask.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/process_value.h"
#include "base/result.h"

namespace zorvit::uaa {

class InfoClient {
 public:
  virtual ~InfoClient() = default;
  // GETs the base URL followed by "/login"; the transport's error unchanged, or
  // "Invalid status response: %d" for a status of 400 or more.
  virtual base::Status Server() = 0;
  // What Server does, and from the same answer the passcode prompt's text;
  // nothing when the answer offers none: a server shows it only while an
  // external identity provider offers a log-in link.
  virtual base::Result<std::optional<std::string>> PasscodePrompt() = 0;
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

// The text of the passcode prompt in the JSON of "/login": prompts.passcode
// is a pair [input type, text]. Nothing when the body is not JSON (a page
// meant for a browser), holds no such pair or an empty text.
std::optional<std::string> PasscodePromptIn(std::string_view loginBody);

}  // namespace zorvit::uaa
