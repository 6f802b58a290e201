#pragma once
// The trace of every UAA exchange: wraps the HTTP client that every UAA
// client object owns, so each request and its answer (or its transport
// error) becomes one trace entry, secrets hidden, when the trace is on.

#include <memory>

#include "uaa/http.h"

namespace zorvit::uaa {

// `client`, tracing each exchange with the TLS settings `tls` it was made with.
std::unique_ptr<HttpClient> TracedHttpClient(std::unique_ptr<HttpClient> client, TLSConfig tls);

}  // namespace zorvit::uaa
