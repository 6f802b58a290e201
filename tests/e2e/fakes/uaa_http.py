"""The fake UAA's HTTP side, apart from what any endpoint answers: the
requests as recorded, the TLS server, the rate limiter and the injected
answers that go before every endpoint, and the shapes of the answers the
endpoints share."""
import http.server
import json
import ssl
import urllib.parse
from dataclasses import dataclass, field
from typing import Optional

from uaa_records import Refusal

JSON_TYPE = "application/json;charset=UTF-8"


@dataclass
class Request:
    method: str
    path: str               # the raw path, without the query
    query: str              # the raw query, without "?"
    headers: list           # (name, value) pairs in the order received
    body: str

    def header(self, name: str) -> Optional[str]:
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def form(self) -> list:
        """The body as form fields, (key, value) pairs in order."""
        return urllib.parse.parse_qsl(self.body, keep_blank_values=True)

    def json(self):
        return json.loads(self.body)

    def to_dict(self) -> dict:
        return {"method": self.method, "path": self.path, "query": self.query,
                "headers": self.headers, "body": self.body}


@dataclass
class Injection:
    path: str
    status: int
    body: str
    content_type: Optional[str]
    method: Optional[str] = None
    times: Optional[int] = None   # None: every time
    headers: list = field(default_factory=list)
    truncated: bool = False       # announce more body than is sent, then hang up


@dataclass
class RateLimit:
    path_prefix: str
    times: Optional[int]          # None: every time
    name: str                     # the limiter's name in the server's configuration
    window: str                   # CredentialsID, RemoteAddressID, NoID or Global

    def body(self) -> dict:
        return {"error": "429 - Too Many Request - Request limited by Rate Limiter "
                         f"configuration: Name: {self.name} Type: {self.window}"}


def error(status: int, error: str, description: str):
    """An error answer as the UAA writes it."""
    return status, {"error": error, "error_description": description}


NOT_ALLOWED = error(405, "method_not_allowed", "Request method not supported")
UNAUTHORISED = error(401, "unauthorized",
                     "Full authentication is required to access this resource")


def json_object(request: Request) -> Optional[dict]:
    """The body when it is a JSON object, else None."""
    try:
        body = json.loads(request.body)
    except ValueError:
        return None
    return body if isinstance(body, dict) else None


class TLSServer(http.server.ThreadingHTTPServer):
    """Accepts plainly and does each TLS handshake in the connection's own
    thread, so a client that refuses the certificate stalls nothing.
    `answer` gives (status, body) for a request that reaches the endpoints."""
    daemon_threads = True

    def __init__(self, address, context, fake, answer):
        self.context = context
        self.fake = fake
        self.answer = answer
        super().__init__(address, _Handler)

    def finish_request(self, request, client_address):
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            with self.fake.lock:
                self.fake.handshake_failures += 1
            return
        try:
            super().finish_request(tls, client_address)
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        pass  # a client that goes away mid-request is no test failure


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeUAA/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self._serve()

    def do_POST(self):
        self._serve()

    def do_PUT(self):
        self._serve()

    def do_DELETE(self):
        self._serve()

    def do_PATCH(self):
        self._serve()

    def _serve(self):
        fake = self.server.fake
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", errors="replace") if length else ""
        # The request line as sent: http.server itself folds a leading "//" in self.path.
        target = self.requestline.split(" ")[1] if self.requestline.count(" ") >= 2 else self.path
        path, _, query = target.partition("?")
        request = Request(self.command, path, query, list(self.headers.items()), body)
        with fake.lock:
            fake.requests.append(request)
            if fake.log_file:
                with open(fake.log_file, "a") as log:
                    log.write(json.dumps(request.to_dict()) + "\n")
            limit = _take_rate_limit(fake, request)
            injection = None if limit else _take_injection(fake, request)
        if limit:
            # The limiter answers before the request reaches any endpoint.
            self._send(429, json.dumps(limit.body()), "application/json")
            return
        if injection:
            self._send(injection.status, injection.body, injection.content_type, injection.headers,
                       injection.truncated)
            return
        try:
            status, answer = self.server.answer(request)
        except Refusal as refusal:
            status, answer = refusal.status, refusal.body
        if answer is None:
            self._send(status, "", None)  # the client endpoints' 404: no body at all
        else:
            self._send(status, json.dumps(answer), JSON_TYPE)

    def _send(self, status: int, body: str, content_type: Optional[str], headers=(),
              truncated: bool = False):
        data = body if isinstance(body, bytes) else body.encode()
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        if status != 204 and not 100 <= status < 200:
            self.send_header("Content-Length", str(len(data) + (100 if truncated else 0)))
        self.end_headers()
        if status != 204:
            self.wfile.write(data)
        if truncated:
            self.close_connection = True


def _take_rate_limit(fake, request: Request) -> Optional[RateLimit]:
    return _take(fake.rate_limits, lambda limit: request.path.startswith(limit.path_prefix))


def _take_injection(fake, request: Request) -> Optional[Injection]:
    return _take(fake.injections, lambda injection: injection.path == request.path
                 and injection.method in (None, request.method))


def _take(held: list, applies):
    """The first of `held` that applies, used once more: gone when the
    times it was given run out."""
    for item in held:
        if applies(item):
            if item.times is not None:
                item.times -= 1
                if item.times <= 0:
                    held.remove(item)
            return item
    return None
