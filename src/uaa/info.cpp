/*
 * Implements the server-info probe. The factory turns the verification flag and CA file into TLS
 * settings, makes an HTTP client with them and hands it to an infoClient bound to the base URL.
 * Server and PasscodePrompt each fetch "/login" afresh through LoginPage, so every call sends one
 * request. PasscodePrompt then reads the prompt text out of that body with PasscodePromptIn.
 */
#include "uaa/info.h"

#include "json/json.h"
#include "uaa/http.h"

namespace zorvit::uaa {
namespace {

class infoClient : public InfoClient {
 public:
  infoClient(std::unique_ptr<HttpClient> client, std::string url)
      : client_(std::move(client)), url_(std::move(url)) {}

  // Only the transport result and the status count here; the body is read and dropped.
  base::Status Server() override {
    auto body = LoginPage();
    if (!body) return base::Error{body.error()};
    return base::Ok();
  }

  base::Result<std::optional<std::string>> PasscodePrompt() override {
    auto body = LoginPage();
    if (!body) return base::Error{body.error()};
    return PasscodePromptIn(*body);
  }

 private:
  // The body of "/login" as it came, or why no answer is to be read.
  base::Result<std::string> LoginPage() {
    // Plain concatenation: a base URL ending in "/" is probed at "//login".
    HttpRequest request{"GET", url_ + "/login", {{"Accept", "application/json"}}, std::nullopt};
    auto response = client_->Do(request);
    if (!response.ok()) return base::Error{response.error()};
    // The transport succeeded, but 400 or more still fails; any lower status passes with its body.
    if (response->status >= 400) return base::Error{InvalidStatusText(response->status)};
    return std::move(response->body);
  }

  std::unique_ptr<HttpClient> client_;
  std::string url_;
};

class infoClientFactory : public InfoClientFactoryInterface {
 public:
  base::Result<std::unique_ptr<InfoClient>> New(const std::string& url, bool skipSslValidation,
                                                const std::string& caCertFile) override {
    auto tls = NewTLSConfig(skipSslValidation, caCertFile);
    if (!tls.ok()) return base::Error{tls.error()};
    return std::unique_ptr<InfoClient>(
        std::make_unique<infoClient>(NewHttpClient(std::move(*tls)), url));
  }
};

std::unique_ptr<InfoClientFactoryInterface> NewInfoClientFactory() {
  return std::make_unique<infoClientFactory>();
}

}  // namespace

base::ProcessValue<InfoClientFactoryInterface> InfoClientFactory(&NewInfoClientFactory);

std::optional<std::string> PasscodePromptIn(std::string_view loginBody) {
  auto info = json::Parse(loginBody);
  if (!info) return std::nullopt;
  const json::Json* prompts = json::Member(*info, "prompts");
  const json::Json* passcode = prompts ? json::Member(*prompts, "passcode") : nullptr;
  // Example: "passcode": ["password", "One Time Code"] gives "One Time Code"; an array of one or
  // three elements, or a second element that is not a string or is empty, gives nothing.
  if (passcode == nullptr || !passcode->is_array() || passcode->size() != 2) return std::nullopt;
  const json::Json& text = (*passcode)[1];
  if (!text.is_string() || text.get_ref<const std::string&>().empty()) return std::nullopt;
  return text.get<std::string>();
}

}  // namespace zorvit::uaa
