/*
 * Wraps an HttpClient so that, while tracing is on, each exchange becomes one trace entry. The
 * entry holds the request line with redacted URLs, the proxy and TLS mode, the request's headers
 * and body, and then the response's status, headers and body or the transport error. Secrets
 * gathered from the request's URL and headers are registered with HideEverywhere before the bodies
 * are added. With tracing off, the request passes straight to the wrapped client and nothing is
 * recorded.
 */
#include "uaa/http_trace.h"

#include <utility>

#include "base/format.h"
#include "base/strings.h"
#include "trace/redact.h"
#include "trace/trace.h"
#include "uaa/proxy.h"

namespace zorvit::uaa {
namespace {

// `sent` gathers the secrets of a request's headers; a response's gather nothing.
void AddHeaders(trace::Entry& entry, const Headers& headers, trace::HiddenValues* sent) {
  for (const auto& [name, value] : headers) {
    entry.Line(base::Sprintf("  %s: %s", name, trace::RedactHeader(name, value, sent)));
  }
}

// The first Content-Type value, matched in any case; empty when none is given, as for a body sent
// without one.
std::string ContentType(const Headers& headers) {
  for (const auto& [name, value] : headers) {
    if (base::EqualFold(name, "Content-Type")) return value;
  }
  return "";
}

// skipVerify is checked before roots, so a configuration with both reports verification as
// skipped, matching how the HTTP client's TLS setup returns early in that case.
std::string TLSMode(const TLSConfig& tls) {
  if (tls.skipVerify) return "tls: certificate verification skipped";
  if (tls.roots) return "tls: certificates verified against the CA file " + tls.rootsFile;
  return "tls: certificates verified against the system's roots";
}

class TracingClient : public HttpClient {
 public:
  TracingClient(std::unique_ptr<HttpClient> client, TLSConfig tls)
      : client_(std::move(client)), tls_(std::move(tls)) {}

  base::Result<HttpResponse> Do(const HttpRequest& request) override {
    // trace::On is asked on every request, so switching tracing takes effect from the next request
    // onward.
    if (!trace::On()) return client_->Do(request);
    // What the request carries is hidden wherever it shows up again: a
    // server may echo a token in an error's body or a header.
    trace::HiddenValues sent;
    trace::Entry entry(request.method + " " + trace::RedactUrls(request.url, &sent));
    // The same choice the client makes for this request.
    std::string proxy = SelectProxy(request.url, ProxyEnvironmentFromProcess());
    entry.Line("proxy: " + (proxy.empty() ? std::string("none") : proxy));
    entry.Line(TLSMode(tls_));
    entry.Line("request headers:");
    AddHeaders(entry, request.headers, &sent);
    // The secrets are registered before the request body and any part of the response are added to
    // the entry.
    trace::HideEverywhere(sent);
    if (request.body) entry.SentBody("request body", ContentType(request.headers), *request.body);

    // The wrapped client is called exactly once, and its result, error or answer, is returned
    // unchanged after the entry is written.
    base::Result<HttpResponse> response = client_->Do(request);
    if (!response) {
      entry.Line("error: " + response.error());
    } else {
      entry.Line(base::Sprintf("response status: %d", response->status));
      entry.Line("response headers:");
      AddHeaders(entry, response->headers, nullptr);
      entry.Body("response body", response->Header("Content-Type"), response->body);
      // A body error still comes with a status and headers, so it is logged after them rather than
      // instead of them.
      if (response->bodyError) entry.Line("error reading the body: " + *response->bodyError);
    }
    entry.Write();
    return response;
  }

 private:
  std::unique_ptr<HttpClient> client_;
  TLSConfig tls_;
};

}  // namespace

std::unique_ptr<HttpClient> TracedHttpClient(std::unique_ptr<HttpClient> client, TLSConfig tls) {
  return std::make_unique<TracingClient>(std::move(client), std::move(tls));
}

}  // namespace zorvit::uaa
