#include "uaa/http.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/files.h"
#include "base/format.h"
#include "base/strings.h"
#include "trace/redact.h"
#include "uaa/curl_library.h"
#include "uaa/http_trace.h"
#include "uaa/proxy.h"

namespace zorvit::uaa {
namespace {

// "Get", "Post", ...: the verb as transport errors name it.
std::string Operation(const std::string& method) {
  std::string operation = base::ToLower(method);
  if (!operation.empty()) operation[0] = static_cast<char>(operation[0] - 'a' + 'A');
  return operation;
}

bool HasHeader(const Headers& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (base::EqualFold(header.first, name)) return true;
  }
  return false;
}

// What libcurl hands to the callbacks during one transfer.
struct Transfer {
  HttpResponse response;
  int lastStatus = 0;        // of the status line read last
  bool headersDone = false;  // a final status line and its headers have arrived
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  transfer->response.body.append(data, size * count);
  return size * count;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (base::StartsWith(line, "HTTP/")) {
    // A new status line (after "100 Continue" or a proxy's CONNECT answer) starts afresh.
    transfer->response.headers.clear();
    transfer->response.statusLine = line;
    auto space = line.find(' ');
    transfer->lastStatus = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
    transfer->headersDone = false;
  } else if (line.empty()) {
    transfer->headersDone = transfer->lastStatus >= 200;
  } else if (auto colon = line.find(':'); colon != std::string::npos) {
    transfer->response.headers.emplace_back(line.substr(0, colon),
                                            base::TrimSpace(line.substr(colon + 1)));
  }
  return size * count;
}

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(TLSConfig tls) : tls_(std::move(tls)) {}
  ~CurlHttpClient() override {
    if (handle_) curl_->easyCleanup(handle_);
  }

  base::Result<HttpResponse> Do(const HttpRequest& request) override {
    std::string failure = base::Sprintf("%s %s: ", Operation(request.method),
                                        base::Quote(trace::RedactUrls(request.url)));
    for (const auto& [name, value] : request.headers) {
      // A line break in a value would smuggle in a header of its own.
      if (value.find_first_of("\r\n") != std::string::npos ||
          name.find_first_of("\r\n:") != std::string::npos) {
        return base::Error{failure + base::Sprintf("invalid header field %s", base::Quote(name))};
      }
    }
    auto separator = request.url.find("://");
    std::string scheme =
        separator == std::string::npos ? "" : base::ToLower(request.url.substr(0, separator));
    if (scheme != "http" && scheme != "https") {
      return base::Error{failure +
                         base::Sprintf("unsupported protocol scheme %s", base::Quote(scheme))};
    }
    if (!curl_) {
      auto library = LoadCurl();
      if (!library.ok()) return base::Error{failure + library.error()};
      curl_ = *library;
    }
    if (!handle_) {
      handle_ = curl_->easyInit();
      if (!handle_) return base::Error{failure + "cannot make an HTTP handle"};
    }
    // Reset keeps the connection cache of the handle, so connections are reused.
    curl_->easyReset(handle_);

    Transfer transfer;
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
      // "Name;" is libcurl's way of sending a header with an empty value.
      std::string line = value.empty() ? name + ";" : name + ": " + value;
      headers = curl_->slistAppend(headers, line.c_str());
    }
    // libcurl adds headers of its own unless they are switched off.
    headers = curl_->slistAppend(headers, "Expect:");
    if (!HasHeader(request.headers, "Accept")) headers = curl_->slistAppend(headers, "Accept:");
    if (request.body && !HasHeader(request.headers, "Content-Type")) {
      headers = curl_->slistAppend(headers, "Content-Type:");
    }

    std::string proxy = SelectProxy(request.url, ProxyEnvironmentFromProcess());
    CURLcode code = Configure(request, proxy, headers, transfer, errorText);
    if (code == CURLE_OK) code = curl_->easyPerform(handle_);
    // A proxy's answer to CONNECT is no answer of the server: it leaves this 0.
    long status = 0;
    curl_->easyGetinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    // Nothing of this request (buffers, header list) stays referenced by the handle.
    curl_->easyReset(handle_);
    curl_->slistFreeAll(headers);

    if (code != CURLE_OK) {
      // libcurl quotes a proxy it cannot use, password and all.
      std::string reason = trace::RedactUrls(errorText[0] ? errorText : curl_->easyStrerror(code));
      if (!transfer.headersDone || status == 0) return base::Error{failure + reason};
      transfer.response.bodyError = failure + reason;
    }
    transfer.response.status = static_cast<int>(status);
    return std::move(transfer.response);
  }

 private:
  CURLcode Configure(const HttpRequest& request, const std::string& proxy, curl_slist* headers,
                     Transfer& transfer, char* errorText) {
    auto set = [&](CURLoption option, auto value) {
      return curl_->easySetopt(handle_, option, value);
    };
    CURLcode code = CURLE_OK;
    auto check = [&](CURLcode result) {
      if (code == CURLE_OK) code = result;
    };
    check(set(CURLOPT_ERRORBUFFER, errorText));
    check(set(CURLOPT_NOSIGNAL, 1L));
    check(set(CURLOPT_URL, request.url.c_str()));
    check(set(CURLOPT_PATH_AS_IS, 1L));        // the path goes out as given, "//" and ".." included
    set(CURLOPT_PROTOCOLS_STR, "http,https");  // Do checks the scheme itself too
    check(set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
    // An empty proxy means a direct connection; an empty no-proxy list keeps
    // libcurl from reading the environment on its own.
    check(set(CURLOPT_PROXY, proxy.c_str()));
    check(set(CURLOPT_NOPROXY, ""));
    // libcurl's only default time-out is the one for connecting; make it unbounded in practice.
    check(set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(INT_MAX)));
    ConfigureTLS(check);

    if (request.method == "GET" && !request.body) {
      check(set(CURLOPT_HTTPGET, 1L));
    } else if (request.method == "HEAD") {
      check(set(CURLOPT_NOBODY, 1L));  // else libcurl waits for a body that never comes
    } else if (request.body) {
      check(set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size())));
      check(set(CURLOPT_POSTFIELDS, request.body->data()));
      check(set(CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    } else {
      check(set(CURLOPT_HTTPGET, 1L));
      check(set(CURLOPT_CUSTOMREQUEST, request.method.c_str()));
    }
    check(set(CURLOPT_HTTPHEADER, headers));
    check(set(CURLOPT_WRITEFUNCTION, &OnBody));
    check(set(CURLOPT_WRITEDATA, &transfer));
    check(set(CURLOPT_HEADERFUNCTION, &OnHeader));
    check(set(CURLOPT_HEADERDATA, &transfer));
    if (code != CURLE_OK && !errorText[0]) {
      std::snprintf(errorText, CURL_ERROR_SIZE, "%s", curl_->easyStrerror(code));
    }
    return code;
  }

  template <class Check>
  void ConfigureTLS(Check& check) {
    auto set = [&](CURLoption option, auto value) {
      return curl_->easySetopt(handle_, option, value);
    };
    if (tls_.skipVerify) {
      check(set(CURLOPT_SSL_VERIFYPEER, 0L));
      check(set(CURLOPT_SSL_VERIFYHOST, 0L));
      check(set(CURLOPT_PROXY_SSL_VERIFYPEER, 0L));
      check(set(CURLOPT_PROXY_SSL_VERIFYHOST, 0L));
      return;
    }
    if (!tls_.roots) return;  // the system's roots
    // The roots read when the client was made, and nothing else.
    curl_blob blob{tls_.roots->data(), tls_.roots->size(), CURL_BLOB_COPY};
    if (set(CURLOPT_CAINFO_BLOB, &blob) != CURLE_OK) {
      // A libcurl without in-memory roots reads the same file itself.
      check(set(CURLOPT_CAINFO, tls_.rootsFile.c_str()));
    }
    check(set(CURLOPT_CAPATH, static_cast<const char*>(nullptr)));
    if (set(CURLOPT_PROXY_CAINFO_BLOB, &blob) != CURLE_OK) {
      set(CURLOPT_PROXY_CAINFO, tls_.rootsFile.c_str());
    }
    set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
  }

  TLSConfig tls_;
  const CurlLibrary* curl_ = nullptr;
  CURL* handle_ = nullptr;
};

}  // namespace

std::string HttpResponse::Header(std::string_view name) const {
  for (const auto& header : headers) {
    if (base::EqualFold(header.first, name)) return header.second;
  }
  return "";
}

base::Result<TLSConfig> NewTLSConfig(bool skipSslValidation, const std::string& caCertFile) {
  TLSConfig config;
  config.skipVerify = skipSslValidation;
  if (skipSslValidation || caCertFile.empty()) return config;
  auto content = base::ReadFile(caCertFile);
  if (!content.ok()) {
    return base::Error{
        base::Sprintf("Cannot read the CA certificate file %s: %s", caCertFile, content.error())};
  }
  config.roots = std::move(*content);
  config.rootsFile = caCertFile;
  return config;
}

std::unique_ptr<HttpClient> NewHttpClient(TLSConfig tls) {
  // Every UAA exchange passes here, so every one is traced.
  return TracedHttpClient(std::make_unique<CurlHttpClient>(tls), tls);
}

std::string InvalidStatusText(int status) {
  return base::Sprintf("Invalid status response: %d", status);
}

}  // namespace zorvit::uaa
