#include "uaa/api_client.h"

#include "base/format.h"
#include "base/strings.h"

namespace zorvit::uaa {
namespace {

class apiClient : public ApiClient {
 public:
  apiClient(std::string target, std::string auth, std::unique_ptr<HttpClient> httpClient)
      : target_(std::move(target)), auth_(std::move(auth)), httpClient_(std::move(httpClient)) {}

  base::Result<HttpResponse> Send(const std::string& method, const std::string& path,
                                  const Headers& headers,
                                  const std::optional<std::string>& body) override {
    if (base::Status refused = CheckApiPath(path); !refused.ok())
      return base::Error{refused.error()};
    HttpRequest request{method, target_ + path, {}, body};
    for (const auto& header : headers) {
      if (!base::EqualFold(header.first, "Authorization")) request.headers.push_back(header);
    }
    request.headers.emplace_back("Authorization", auth_);
    return httpClient_->Do(request);
  }

 private:
  std::string target_;
  std::string auth_;  // "TYPE TOKEN"
  std::unique_ptr<HttpClient> httpClient_;
};

class apiClientFactory : public ApiClientFactoryInterface {
 public:
  base::Result<std::unique_ptr<ApiClient>> New(const Target& target,
                                               const Context& context) override {
    auto tls = NewTLSConfig(target.SkipSslVerify(), target.CaCertFile());
    if (!tls.ok()) return base::Error{tls.error()};
    return std::unique_ptr<ApiClient>(
        std::make_unique<apiClient>(target.URL(), context.TokenType() + " " + context.AccessToken(),
                                    NewHttpClient(std::move(*tls))));
  }
};

std::unique_ptr<ApiClientFactoryInterface> NewApiClientFactory() {
  return std::make_unique<apiClientFactory>();
}

}  // namespace

base::ProcessValue<ApiClientFactoryInterface> ApiClientFactory(&NewApiClientFactory);

base::Status CheckApiPath(const std::string& path) {
  if (base::StartsWith(path, "/")) return base::Ok();
  return base::Error{base::Sprintf(
      "Not a path on the current target: %s. Give a path that begins with \"/\", such as "
      "/Users: the token is only sent to the target's own address",
      base::Quote(path))};
}

}  // namespace zorvit::uaa
