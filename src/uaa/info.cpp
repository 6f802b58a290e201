#include "uaa/info.h"

#include "uaa/http.h"

namespace zorvit::uaa {
namespace {

class infoClient : public InfoClient {
 public:
  infoClient(std::unique_ptr<HttpClient> client, std::string url)
      : client_(std::move(client)), url_(std::move(url)) {}

  base::Status Server() override {
    // Plain concatenation: a base URL ending in "/" is probed at "//login".
    HttpRequest request{"GET", url_ + "/login", {{"Accept", "application/json"}}, std::nullopt};
    auto response = client_->Do(request);
    if (!response.ok()) return base::Error{response.error()};
    if (response->status >= 400) return base::Error{InvalidStatusText(response->status)};
    return std::nullopt;
  }

 private:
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

}  // namespace zorvit::uaa
