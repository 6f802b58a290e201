#!/usr/bin/env python3
"""A small UAA server over HTTPS on 127.0.0.1, for the end-to-end tests.

It answers the requests the UAA client library sends the way the public
UAA server does, down to the answers that are hard on a client: the info
page `/login`, the token endpoint `/oauth/token` (client credentials,
password and refresh-token grants, the client authenticated by HTTP Basic
or by the form's client_id and client_secret, with either of its two secrets
while one is rotated (uaa_client_secrets.py);
the password grant also with a one-time passcode in place of the user's
name and password),
the client registrations under `/oauth/clients` (with their secrets), the
SCIM users under `/Users` (with their passwords and account states) and the
SCIM groups under `/Groups` with their members and the outside groups
mapped to them (uaa_group_mappings.py), which need a bearer token it
issued. Password log-ins are refused to inactive users and to users locked
after LOCKOUT_AFTER failed attempts in a row. Records are written and listed
by the server's rules (uaa_records.py): a user PUT replaces the record (left
out, `active` and `verified` become true), a client PUT merges, every list
comes in pages of at most `max_count` records, filtered, sorted and cut to
attributes by the server's query rules (scim_filter.py). It records every request
(method, raw path, query, headers, body) so tests can assert on them, and
tests can seed clients and users, replace the answer for a path and make
its rate limiter refuse requests.

Tokens are signed with RS256 by real RSA keys (signing_keys.py), whose
public halves `/token_keys` lists to anyone, as the server does.

In a Python test:

    server = FakeUaa().start()          # server.url, server.ca_file
    server.add_client("admin", "adminsecret")
    server.inject("/login", status=503)
    server.add_identity_provider("corp-saml")  # /login then offers the passcode prompt
    code = server.issue_passcode("bob")  # what bob's browser gets at /passcode
    server.max_count = 40               # the largest page a list gives
    server.limit_rate("/Users")         # 429 for every request under /Users
    ...
    server.requests                     # list of Request
    server.stop()

As a script (for tests that start it as a process):

    uaa_server.py --seed seed.json --log requests.jsonl [--max-count N]

prints one JSON line {"url": ..., "ca_file": ..., "port": ...} on standard
output once it listens, appends each request as a JSON line to the log and
serves until it is terminated (SIGTERM or SIGINT). The seed file
holds {"clients": [{"client_id": ..., "client_secret": ..., ...}],
"users": [{"userName": ..., "password": ..., ...}],
"groups": [{"displayName": ..., "description": ..., "members": [USER_NAME, ...]}],
"injections": [{"path": ..., "status": ..., "body": ...}]}.
"""
import argparse
import base64
import http.server
import json
import os
import re
import secrets
import signal
import ssl
import sys
import threading
import time
import urllib.parse
import uuid
from dataclasses import dataclass, field
from typing import Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import certs as certs_module  # noqa: E402
import signing_keys  # noqa: E402
import scim_filter  # noqa: E402
import uaa_group_mappings  # noqa: E402
import uaa_client_secrets  # noqa: E402
import uaa_records  # noqa: E402
from uaa_records import Refusal, scim_error  # noqa: E402

JSON_TYPE = "application/json;charset=UTF-8"
TOKEN_LIFETIME = 43199
PASSCODE_LIFETIME = 300  # the server's passcodes last five minutes
LOCKOUT_AFTER = 5
_UNSET = object()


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


def _b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def _now() -> int:
    return int(time.time())


def _timestamp() -> str:
    return uaa_records.timestamp()


class FakeUaa:
    def __init__(self, certs: Optional[certs_module.Certs] = None, log_file: Optional[str] = None,
                 max_count: int = uaa_records.MAX_COUNT):
        self.certs = certs or certs_module.shared_certs()
        self.log_file = log_file
        self.max_count = max_count  # the largest page of any list, as the server's *MaxCount
        self.rate_limits = []    # RateLimit, checked before anything else
        self.clients = {}        # client_id -> registration (with client_secret)
        self.users = {}          # id -> user (with password)
        self.tokens = {}         # access token -> claims
        self.groups = {}         # id -> group (members by user id)
        # Outside groups mapped to groups, under /Groups/External.
        self.group_mappings = uaa_group_mappings.GroupMappings(self)
        self.failed_logins = {}  # user id -> failed password log-ins in a row
        self.locked = set()      # ids of users locked out
        self.requests = []       # every Request, in order
        self.handshake_failures = 0
        self.injections = []
        self.passcodes = {}      # one-time passcode -> (user id, when it expires)
        self.identity_providers = []  # origins offering a log-in link on the login page
        self.login_url = None    # where the passcode page is, when not at `url`
        # As a server in the middle of a key rotation lists them: an older key
        # first, then the one that signs (the last).
        self.signing_keys = [signing_keys.shared_key("key-0"), signing_keys.shared_key("key-1")]
        self.lock = threading.RLock()
        self._server = None
        self._thread = None
        self.url = None
        self.port = None

    # --- Life cycle -----------------------------------------------------------

    def start(self) -> "FakeUaa":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.certs.server_cert, self.certs.server_key)
        self._server = _TLSServer(("127.0.0.1", 0), _Handler, context, self)
        self.port = self._server.server_address[1]
        self.url = f"https://127.0.0.1:{self.port}"
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()
        return self

    def stop(self):
        if self._server:
            self._server.shutdown()
            self._server.server_close()
            self._server = None

    @property
    def ca_file(self) -> str:
        return self.certs.ca_file

    # --- Seeding and injecting ------------------------------------------------

    def add_client(self, client_id: str, client_secret: str = "", **fields) -> dict:
        """Registers a client; fields are its JSON members (scope, authorities,
        authorized_grant_types, ...). Grant types default to both grants."""
        client = {"client_id": client_id, "client_secret": client_secret,
                  "scope": ["uaa.none"], "resource_ids": ["none"],
                  "authorized_grant_types": ["client_credentials", "password"],
                  "authorities": ["uaa.none"]}
        client.update(fields)
        with self.lock:
            self.clients[client_id] = client
        return client

    def add_user(self, user_name: str, password: str = "", **fields) -> dict:
        """Creates a user; fields are its SCIM members. Gives the user with its id."""
        with self.lock:
            user = self._new_user({"userName": user_name, "password": password, **fields})
            self.users[user["id"]] = user
        return user

    def inject(self, path: str, status: int = 200, body="", content_type=_UNSET,
               method: Optional[str] = None, times: Optional[int] = None, headers=(),
               truncated: bool = False):
        """Answers requests for `path` (without query) with this status and
        body (a text, bytes sent as they stand, or any other value sent as JSON) instead of the normal
        answer, for `method` only when given and `times` times when given. The
        content type defaults to JSON; None sends no Content-Type. A truncated
        answer announces more body than it sends and closes the connection."""
        if not isinstance(body, (str, bytes)):
            body = json.dumps(body)
        if content_type is _UNSET:
            content_type = JSON_TYPE
        with self.lock:
            self.injections.append(Injection(path, status, body, content_type, method, times,
                                             list(headers), truncated))

    def limit_rate(self, path_prefix: str = "/", times: Optional[int] = None,
                   name: str = "SCIM", window: str = "CredentialsID"):
        """Makes the rate limiter refuse requests whose path starts with
        `path_prefix` (`times` of them when given) as UAA's does: 429 with
        a JSON body whose only member is `error`, and no Retry-After."""
        with self.lock:
            self.rate_limits.append(RateLimit(path_prefix, times, name, window))

    def clear(self):
        """Forgets recorded requests, injections and rate limits (not
        clients, users or tokens)."""
        with self.lock:
            self.requests.clear()
            self.injections.clear()
            self.rate_limits.clear()

    def requests_to(self, path: str, method: Optional[str] = None) -> list:
        with self.lock:
            return [r for r in self.requests
                    if r.path == path and (method is None or r.method == method)]

    def user_named(self, user_name: str) -> Optional[dict]:
        with self.lock:
            for user in self.users.values():
                if user["userName"].lower() == user_name.lower():
                    return user
        return None

    def add_group(self, display_name: str, description: Optional[str] = None,
                  members=()) -> dict:
        """Creates a group whose members are the users with these ids."""
        body = {"displayName": display_name}
        if description is not None:
            body["description"] = description
        with self.lock:
            group = self._new_group(body)
            group["members"] = [_user_member(user_id) for user_id in members]
            self.groups[group["id"]] = group
        return group

    def group_named(self, display_name: str) -> Optional[dict]:
        with self.lock:
            for group in self.groups.values():
                if group["displayName"].lower() == display_name.lower():
                    return group
        return None

    def member_names(self, display_name: str) -> list:
        """The user names of a group's members, in the order they were added."""
        with self.lock:
            group = self.group_named(display_name)
            return [self.users[m["value"]]["userName"] for m in group["members"]
                    if m["value"] in self.users]

    # --- One-time passcodes ------------------------------------------------------

    def add_identity_provider(self, origin: str):
        """An external identity provider (SAML, OIDC) whose log-in link the
        login page shows: only then does /login offer the passcode prompt."""
        with self.lock:
            self.identity_providers.append(origin)

    def issue_passcode(self, user_name: str, lifetime: int = PASSCODE_LIFETIME) -> str:
        """The code the server's /passcode page gives the user's logged-in
        browser: ten letters and digits, good for one token request within
        `lifetime` seconds; a new code for the same user voids the earlier."""
        alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
        code = "".join(secrets.choice(alphabet) for _ in range(10))
        with self.lock:
            user = self.user_named(user_name)
            for old in [c for c, (user_id, _) in self.passcodes.items() if user_id == user["id"]]:
                del self.passcodes[old]
            self.passcodes[code] = (user["id"], time.time() + lifetime)
        return code

    # --- Tokens ---------------------------------------------------------------

    def issue_token(self, client_id: str, user: Optional[dict] = None, scopes=None,
                    lifetime: int = TOKEN_LIFETIME, **extra) -> str:
        """A signed JWT access token as the token endpoint gives it; the SCIM
        endpoints accept it until it expires."""
        now = _now()
        claims = {"jti": uuid.uuid4().hex, "sub": user["id"] if user else client_id,
                  "scope": list(scopes or []), "client_id": client_id, "cid": client_id,
                  "azp": client_id,
                  "grant_type": "password" if user else "client_credentials"}
        if user:
            claims.update({"user_id": user["id"], "origin": user.get("origin", "uaa"),
                           "user_name": user["userName"],
                           "email": (user.get("emails") or [{}])[0].get("value", ""),
                           "auth_time": now})
        claims.update({"rev_sig": secrets.token_hex(4), "iat": now, "exp": now + lifetime,
                       "iss": f"{self.url}/oauth/token", "zid": "uaa",
                       "aud": sorted({s.split(".")[0] for s in claims["scope"]} | {client_id})})
        claims.update(extra)
        token = self.sign(claims)
        with self.lock:
            self.tokens[token] = claims
        return token

    def sign(self, claims: dict, key: Optional[signing_keys.SigningKey] = None) -> str:
        """`claims` as a JWT signed with RS256 by `key` (by default the server's
        signing key), with the header the server writes."""
        key = key or self.signing_keys[-1]
        header = {"alg": "RS256", "jku": f"{self.url}/token_keys", "kid": key.kid, "typ": "JWT"}
        signing_input = (_b64url(json.dumps(header, separators=(",", ":")).encode()) + "." +
                         _b64url(json.dumps(claims, separators=(",", ":")).encode()))
        return signing_input + "." + _b64url(key.sign(signing_input.encode()))

    # --- Records --------------------------------------------------------------

    def _new_user(self, body: dict) -> dict:
        now = _timestamp()
        user = {"id": str(uuid.uuid4()),
                "meta": {"version": 0, "created": now, "lastModified": now},
                "name": {}, "emails": [], "groups": [], "approvals": [],
                "active": True, "verified": False, "origin": "uaa", "zoneId": "uaa",
                "passwordLastModified": now, "schemas": ["urn:scim:schemas:core:1.0"]}
        for key, value in body.items():
            if key not in ("id", "meta", "schemas", "zoneId", "passwordLastModified"):
                user[key] = value
        user.setdefault("password", "")
        return user

    def _new_group(self, body: dict) -> dict:
        now = _timestamp()
        group = {"id": str(uuid.uuid4()),
                 "meta": {"version": 0, "created": now, "lastModified": now},
                 "displayName": body["displayName"], "zoneId": "uaa"}
        if "description" in body:
            group["description"] = body["description"]
        group.update({"members": [], "schemas": ["urn:scim:schemas:core:1.0"]})
        return group

    @staticmethod
    def _public_user(user: dict) -> dict:
        return {k: v for k, v in user.items() if k != "password"}

    @staticmethod
    def _public_client(client: dict) -> dict:
        public = {k: v for k, v in client.items() if k != "client_secret"}
        public.setdefault("lastModified", 1700000000000)
        return public


class _TLSServer(http.server.ThreadingHTTPServer):
    """Accepts plainly and does each TLS handshake in the connection's own
    thread, so a client that refuses the certificate stalls nothing."""
    daemon_threads = True

    def __init__(self, address, handler, context, fake):
        self.context = context
        self.fake = fake
        super().__init__(address, handler)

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


class _AccountsHandler:
    """What a UAA answers besides the records' own reads and writes: groups
    and their members, a client's new secret, a user's new password, whether
    an account is active and whether it is locked."""

    _GROUPS = re.compile(r"^/Groups(?:/([^/]+)(/members(?:/([^/]+))?)?)?$")
    _CLIENT_SECRET = re.compile(r"^/oauth/clients/([^/]+)/secret$")
    _USER_PART = re.compile(r"^/Users/([^/]+)/(password|status)$")
    _USER = re.compile(r"^/Users/([^/]+)$")

    def _route_accounts(self, request: Request, path: str):
        """The answer for these paths, or None for any other."""
        groups = self._GROUPS.match(path)
        secret = self._CLIENT_SECRET.match(path)
        user_part = self._USER_PART.match(path)
        patched = self._USER.match(path) if request.method == "PATCH" else None
        if not (groups or secret or user_part or patched):
            return None
        if not self._authorised(request):
            return _error(401, "unauthorized",
                          "Full authentication is required to access this resource")
        with self.fake.lock:
            if groups:
                group_id, members, member_id = (
                    urllib.parse.unquote(g) if g else g for g in groups.groups())
                if group_id is None:
                    return self._groups(request)
                if members is None:
                    return self._group(request, group_id)
                return self._members(request, group_id, member_id)
            if secret:
                return self._client_secret(request, urllib.parse.unquote(secret.group(1)))
            user_id = urllib.parse.unquote((user_part or patched).group(1))
            if user_id not in self.fake.users:
                raise scim_error(404, "scim_resource_not_found", f"User {user_id} does not exist")
            if patched:
                return self._patch_user(request, user_id)
            if user_part.group(2) == "password":
                return self._user_password(request, user_id, self._claims(request))
            return self._user_status(request, user_id)

    # --- Groups ---------------------------------------------------------------

    def _groups(self, request: Request):
        groups = self.fake.groups
        query = urllib.parse.parse_qs(request.query, keep_blank_values=True)
        if request.method == "GET":
            items = scim_filter.selected(list(groups.values()), query, "groups")
            return 200, _projected(uaa_records.page(items, query, "urn:scim:schemas:core:1.0",
                                                    "groups", self.fake.max_count), query, "groups")
        if request.method == "POST":
            body = _json_object(request)
            if body is None or not isinstance(body.get("displayName"), str) \
                    or not body["displayName"]:
                return _error(400, "invalid_scim_resource", "A group name must be provided.")
            if self.fake.group_named(body["displayName"]):
                return _error(409, "scim_resource_already_exists",
                              f"A group with displayName: {body['displayName']} already exists.")
            group = self.fake._new_group(body)
            groups[group["id"]] = group
            return 201, group
        return _NOT_ALLOWED

    def _group(self, request: Request, group_id: str):
        group = self.fake.groups.get(group_id)
        if group is None:
            return _error(404, "scim_resource_not_found", f"Group {group_id} does not exist")
        if request.method == "GET":
            return 200, group
        if request.method == "DELETE":
            return 200, self.fake.groups.pop(group_id)
        return _NOT_ALLOWED

    def _members(self, request: Request, group_id: str, member_id: Optional[str]):
        group = self.fake.groups.get(group_id)
        if group is None:
            return _error(404, "scim_resource_not_found", f"Group {group_id} does not exist")
        members = group["members"]
        if member_id is None and request.method == "GET":
            return 200, members
        if member_id is None and request.method == "POST":
            body = _json_object(request)
            if body is None or body.get("type") not in ("USER", "GROUP") \
                    or not isinstance(body.get("value"), str):
                return _error(400, "invalid_scim_resource", "Invalid group member")
            if body["type"] == "USER" and body["value"] not in self.fake.users:
                return _error(404, "scim_resource_not_found",
                              f"User {body['value']} does not exist")
            if any(m["value"] == body["value"] for m in members):
                raise scim_error(409, "member_already_exists",
                                 f"{body['value']} is already part of the group: {group_id}")
            member = {"origin": body.get("origin", "uaa"), "type": body["type"],
                      "value": body["value"]}
            # Memberships live apart from the group: its version stays.
            members.append(member)
            return 201, member
        if member_id is not None and request.method == "DELETE":
            for member in members:
                if member["value"] == member_id:
                    members.remove(member)
                    return 200, member
            raise scim_error(404, "member_not_found",
                             f"Member {member_id} does not exist in group {group_id}")
        return _NOT_ALLOWED

    # --- Secrets, passwords and account states ----------------------------------

    def _client_secret(self, request: Request, client_id: str):
        caller = self._claims(request)
        refusal = uaa_client_secrets.scope_refusal(caller)
        if refusal:
            return refusal
        client = self.fake.clients.get(client_id)
        if client is None:
            return 404, None
        if request.method != "PUT":
            return _NOT_ALLOWED
        body = _json_object(request)
        if body is not None and body.get("clientId") != client_id:
            return _error(400, "invalid_client", "The client ID in the body must be the path's")
        return uaa_client_secrets.change(client, body, caller)

    def _user_password(self, request: Request, user_id: str, caller: dict):
        """A new password, checked in the server's order: who may change it
        (a client's token anyone's; a user their own only, with the old one
        given and right; an admin (uaa.admin) anyone's, but their own only with
        the old one given), then the same password again (422), then the
        default policy (1 to 255 characters, 400), and last an old password
        given by anyone, even an empty one, must be right (401)."""
        if request.method != "PUT":
            return _NOT_ALLOWED
        body = _json_object(request)
        if body is None:
            return _error(400, "invalid_password", "Password must not be empty")
        user = self.fake.users[user_id]
        current = user.get("password")
        old = body.get("oldPassword")
        new = body.get("password") if isinstance(body.get("password"), str) else ""
        old_given = isinstance(old, str) and old.strip() != ""
        if caller.get("user_id"):
            if "uaa.admin" in caller.get("scope", []):
                if caller["user_id"] == user_id and not old_given:
                    raise scim_error(400, "invalid_password",
                                     "Previous password is required even for admin")
            elif caller["user_id"] != user_id:
                raise scim_error(400, "invalid_password",
                                 "Not permitted to change another user's password")
            elif not old_given:
                raise scim_error(400, "invalid_password", "Previous password is required")
            elif old != current:
                return _error(401, "unauthorized", "Old password is incorrect")
        if new == current:
            raise scim_error(422, "invalid_password",
                             "Your new password cannot be the same as the old password.")
        if len(new) < 1:
            raise scim_error(400, "invalid_password",
                             "Password must be 1 or more characters in length.")
        if len(new) > 255:
            raise scim_error(400, "invalid_password",
                             "Password must be no more than 255 characters in length.")
        if old is not None and old != current:
            return _error(401, "unauthorized", "Old password is incorrect")
        user["password"] = new
        user["passwordLastModified"] = _timestamp()
        return 200, {"status": "ok", "message": "password updated"}

    def _patch_user(self, request: Request, user_id: str):
        user = self.fake.users[user_id]
        version = uaa_records.version_asked(request.header("If-Match"), user["meta"]["version"])
        body = _json_object(request)
        if body is None:
            return _error(400, "invalid_scim_resource", "Invalid user body")
        self.fake.users[user_id] = uaa_records.patched_user(user, body, version)
        return 200, self.fake._public_user(self.fake.users[user_id])

    def _user_status(self, request: Request, user_id: str):
        if request.method != "PATCH":
            return _NOT_ALLOWED
        body = _json_object(request)
        if body is None or not body or any(k not in ("locked", "passwordChangeRequired")
                                           for k in body):
            return _error(400, "invalid_scim_resource", "Invalid user status")
        if body.get("locked", False) is not False:
            return _error(400, "invalid_scim_resource",
                          "Cannot set user account to locked. User accounts only become locked "
                          "through exceeding the allowed failed login attempts.")
        if "locked" in body:
            self.fake.locked.discard(user_id)
            self.fake.failed_logins.pop(user_id, None)
        return 200, body

    def _password_refusal(self, user: Optional[dict], password: str):
        """Why a password log-in is refused, or None. Wrong passwords in a row
        lock the user out, after which even the right one is refused."""
        bad = _error(401, "unauthorized", "Bad credentials")
        if user is None:
            return bad
        with self.fake.lock:
            if user["id"] in self.fake.locked:
                return _error(401, "unauthorized", "Your account has been locked because of too "
                                                   "many failed attempts to login.")
            if user.get("password") != password:
                failures = self.fake.failed_logins.get(user["id"], 0) + 1
                self.fake.failed_logins[user["id"]] = failures
                if failures >= LOCKOUT_AFTER:
                    self.fake.locked.add(user["id"])
                return bad
            self.fake.failed_logins.pop(user["id"], None)
        if not user.get("active", True):
            return _error(401, "unauthorized", "User is disabled")
        return None


class _Handler(_AccountsHandler, http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeUAA/1.0"

    def log_message(self, *args):
        pass

    @property
    def fake(self) -> FakeUaa:
        return self.server.fake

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

    # --- Plumbing -------------------------------------------------------------

    def _serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", errors="replace") if length else ""
        # The request line as sent: http.server itself folds a leading "//" in self.path.
        target = self.requestline.split(" ")[1] if self.requestline.count(" ") >= 2 else self.path
        path, _, query = target.partition("?")
        request = Request(self.command, path, query, list(self.headers.items()), body)
        with self.fake.lock:
            self.fake.requests.append(request)
            if self.fake.log_file:
                with open(self.fake.log_file, "a") as log:
                    log.write(json.dumps(request.to_dict()) + "\n")
            limit = self._take_rate_limit(request)
            injection = None if limit else self._take_injection(request)
        if limit:
            # The limiter answers before the request reaches any endpoint.
            self._send(429, json.dumps(limit.body()), "application/json")
            return
        if injection:
            self._send(injection.status, injection.body, injection.content_type, injection.headers,
                       injection.truncated)
            return
        try:
            status, answer = self._route(request)
        except Refusal as refusal:
            status, answer = refusal.status, refusal.body
        if answer is None:
            self._send(status, "", None)  # the client endpoints' 404: no body at all
        else:
            self._send(status, json.dumps(answer), JSON_TYPE)

    def _take_rate_limit(self, request: Request) -> Optional[RateLimit]:
        for limit in self.fake.rate_limits:
            if request.path.startswith(limit.path_prefix):
                if limit.times is not None:
                    limit.times -= 1
                    if limit.times <= 0:
                        self.fake.rate_limits.remove(limit)
                return limit
        return None

    def _take_injection(self, request: Request) -> Optional[Injection]:
        for injection in self.fake.injections:
            if injection.path == request.path and injection.method in (None, request.method):
                if injection.times is not None:
                    injection.times -= 1
                    if injection.times <= 0:
                        self.fake.injections.remove(injection)
                return injection
        return None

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

    def _route(self, request: Request):
        path = re.sub("/+", "/", request.path)
        query = urllib.parse.parse_qs(request.query, keep_blank_values=True)
        if path == "/login" and request.method == "GET":
            return 200, self._info()
        if path == "/oauth/token" and request.method == "POST":
            return self._token(request)
        if path == "/token_keys" and request.method == "GET":
            # Public keys only, to anyone: shared (MAC) keys are listed only to
            # a client with uaa.resource, and this server signs with none.
            return 200, {"keys": [key.jwk() for key in self.fake.signing_keys]}
        answer = self.fake.group_mappings.route(request, path, self._claims(request))
        if answer is not None:
            return answer
        answer = self._route_accounts(request, path)
        if answer is not None:
            return answer
        if path.startswith("/oauth/clients") or path.startswith("/Users"):
            if not self._authorised(request):
                return _error(401, "unauthorized",
                              "Full authentication is required to access this resource")
            with self.fake.lock:
                if path == "/oauth/clients":
                    return self._clients(request, query)
                if path.startswith("/oauth/clients/"):
                    client_id = urllib.parse.unquote(path[len("/oauth/clients/"):])
                    return self._client(request, client_id)
                if path == "/Users":
                    return self._users(request, query)
                if path.startswith("/Users/"):
                    return self._user(request, urllib.parse.unquote(path[len("/Users/"):]))
        return 404, {"error": "not_found", "error_description": f"No resource at {request.path}"}

    def _authorised(self, request: Request) -> bool:
        return self._claims(request) is not None

    def _claims(self, request: Request) -> Optional[dict]:
        """The claims of the request's bearer token while it is valid."""
        value = request.header("Authorization") or ""
        kind, _, token = value.partition(" ")
        if kind.lower() != "bearer":
            return None
        with self.fake.lock:
            claims = self.fake.tokens.get(token)
        return claims if claims is not None and claims["exp"] > _now() else None

    def _info(self) -> dict:
        login = self.fake.login_url or self.fake.url
        prompts = {"username": ["text", "Email"], "password": ["password", "Password"]}
        info = {"app": {"version": "4.30.0"}, "zone_name": "uaa",
                "links": {"uaa": self.fake.url, "login": login}}
        # The passcode prompt is left out unless an external identity
        # provider shows a link: a plain server offers none.
        if self.fake.identity_providers:
            prompts["passcode"] = ["password",
                                   f"Temporary Authentication Code ( Get one at {login}/passcode )"]
            info["idpDefinitions"] = {origin: f"{login}/saml2/authenticate/{origin}"
                                      for origin in self.fake.identity_providers}
            info["showLoginLinks"] = True
        info.update({"prompts": prompts, "commit_id": "fake", "timestamp": _timestamp()})
        return info

    # --- Token endpoint ---------------------------------------------------------

    def _token(self, request: Request):
        client = self._basic_client(request) if request.header("Authorization") is not None \
            else self._form_client(request)
        if client is None:
            return 401, {"error": "unauthorized", "error_description": "Bad credentials"}
        form = urllib.parse.parse_qs(request.body, keep_blank_values=True)
        grant = (form.get("grant_type") or [""])[0]
        passcode_user = None
        if grant == "password" and "passcode" in form:
            # The passcode is read (and spent) before the token endpoint
            # looks at the client's grants or the scopes.
            passcode_user, refusal = self._take_passcode(form["passcode"][0])
            if refusal:
                return refusal
        if grant not in client.get("authorized_grant_types", []):
            return 401, {"error": "invalid_client",
                         "error_description": f"Unauthorized grant type: {grant}"}
        if grant == "refresh_token":
            return self._refresh(client, (form.get("refresh_token") or [""])[0])
        requested = [s for value in form.get("scope", []) for s in value.split()]
        user = None
        if grant == "client_credentials":
            allowed = client.get("authorities", [])
        elif passcode_user:
            user = passcode_user
            allowed = client.get("scope", [])
        elif grant == "password":
            user = self.fake.user_named((form.get("username") or [""])[0])
            refusal = self._password_refusal(user, (form.get("password") or [""])[0])
            if refusal:
                return refusal
            allowed = client.get("scope", [])
        else:
            return 400, {"error": "unsupported_grant_type",
                         "error_description": f"Unsupported grant type: {grant}"}
        if any(s not in allowed for s in requested):
            return 400, {"error": "invalid_scope",
                         "error_description": "Invalid scope: " + " ".join(requested)}
        scopes = requested or list(allowed)
        lifetime = _token_lifetime(client)
        token = self.fake.issue_token(client["client_id"], user, scopes, lifetime=lifetime)
        answer = {"access_token": token, "token_type": "bearer", "expires_in": lifetime,
                  "scope": " ".join(scopes), "jti": self.fake.tokens[token]["jti"]}
        if user:
            answer["refresh_token"] = self.fake.tokens[token]["jti"] + "-r"
        return 200, answer

    def _take_passcode(self, code: str):
        """(the user a one-time passcode stands for, None), or (None, the
        refusal). A code serves once: reading it spends it, whatever the
        request goes on to ask; one past its time reads as unknown."""
        if not code:
            return None, _error(401, "unauthorized", "Passcode information is missing.")
        with self.fake.lock:
            user_id, expires = self.fake.passcodes.pop(code, (None, 0))
            user = self.fake.users.get(user_id)
        if user_id is None or expires <= time.time():
            return None, _error(401, "unauthorized", "Invalid passcode")
        if user is None:
            return None, _error(401, "unauthorized", "Invalid user.")
        return user, None

    # --- Refresh-token grant -----------------------------------------------------

    def _refresh(self, client: dict, refresh_token: str):
        """A new token for the user and scopes of the password grant whose
        refresh token this is (its jti and "-r"), for the client it was issued
        to; the answer carries a new refresh token."""
        with self.fake.lock:
            found = next((c for c in self.fake.tokens.values()
                          if c["jti"] + "-r" == refresh_token and c.get("user_id")), None)
            user = self.fake.users.get(found["user_id"]) if found else None
        if user is None or found["client_id"] != client["client_id"]:
            return _error(401, "invalid_token", "Invalid refresh token")
        lifetime = _token_lifetime(client)
        token = self.fake.issue_token(client["client_id"], user, found["scope"], lifetime=lifetime)
        jti = self.fake.tokens[token]["jti"]
        return 200, {"access_token": token, "token_type": "bearer", "expires_in": lifetime,
                     "scope": " ".join(found["scope"]), "jti": jti, "refresh_token": jti + "-r"}

    def _basic_client(self, request: Request) -> Optional[dict]:
        value = request.header("Authorization") or ""
        kind, _, encoded = value.partition(" ")
        if kind != "Basic":
            return None
        try:
            client_id, _, secret = base64.b64decode(encoded, validate=True).decode().partition(":")
        except (ValueError, UnicodeDecodeError):
            return None
        with self.fake.lock:
            client = self.fake.clients.get(client_id)
        if client is None or not uaa_client_secrets.accepts(client, secret):
            return None
        return client

    def _form_client(self, request: Request) -> Optional[dict]:
        """The client named by the form's client_id and client_secret, the
        other way the token endpoint authenticates a client."""
        form = dict(request.form())
        if "client_id" not in form or "client_secret" not in form:
            return None
        with self.fake.lock:
            client = self.fake.clients.get(form["client_id"])
        if client is None or not uaa_client_secrets.accepts(client, form["client_secret"]):
            return None
        return client

    # --- Clients --------------------------------------------------------------

    def _clients(self, request: Request, query: dict):
        clients = self.fake.clients
        if request.method == "GET":
            # Sorted by client_id unless asked otherwise.
            items = scim_filter.selected([self.fake._public_client(c) for c in clients.values()],
                                         query, "clients")
            return 200, _projected(uaa_records.page(
                items, query, "http://cloudfoundry.org/schema/scim/oauth-clients-1.0", "clients",
                self.fake.max_count), query, "clients")
        if request.method == "POST":
            body = _json_object(request)
            if body is None or not body.get("client_id"):
                return _error(400, "invalid_client", "A client id is required")
            if body["client_id"] in clients:
                return 409, {"error": "invalid_client",
                             "error_description": f"Client already exists: {body['client_id']}"}
            client = {"scope": ["uaa.none"], "resource_ids": ["none"],
                      "authorized_grant_types": [], "authorities": ["uaa.none"]}
            client.update(body)
            clients[client["client_id"]] = client
            return 201, self.fake._public_client(client)
        return _NOT_ALLOWED

    def _client(self, request: Request, client_id: str):
        clients = self.fake.clients
        if client_id not in clients:
            return 404, None  # the server says nothing more about a client it does not hold
        if request.method == "GET":
            return 200, self.fake._public_client(clients[client_id])
        if request.method == "PUT":
            body = _json_object(request)
            if body is None:
                return 400, {"error": "invalid_client", "error_description": "Invalid client body"}
            if body.get("client_id") != client_id:
                return _error(400, "invalid_client",
                              f"The client id ({body.get('client_id')}) does not match the URL "
                              f"({client_id})")
            client = uaa_records.merged_client(clients[client_id], body)
            clients[client_id] = client
            return 200, self.fake._public_client(client)
        if request.method == "DELETE":
            return 200, self.fake._public_client(clients.pop(client_id))
        return _NOT_ALLOWED

    # --- Users ----------------------------------------------------------------

    def _users(self, request: Request, query: dict):
        users = self.fake.users
        if request.method == "GET":
            items = scim_filter.selected([self.fake._public_user(u) for u in users.values()],
                                         query, "users")
            return 200, _projected(uaa_records.page(items, query, "urn:scim:schemas:core:1.0",
                                                    "users", self.fake.max_count), query, "users")
        if request.method == "POST":
            body = _json_object(request)
            if body is None or not body.get("userName"):
                return 400, {"error": "invalid_scim_resource",
                             "error_description": "A username must be provided."}
            if self.fake.user_named(body["userName"]):
                return 409, {"error": "scim_resource_already_exists",
                             "error_description": f"Username already in use: {body['userName']}"}
            user = self.fake._new_user(body)
            users[user["id"]] = user
            return 201, self.fake._public_user(user)
        return _NOT_ALLOWED

    def _user(self, request: Request, user_id: str):
        users = self.fake.users
        if user_id not in users:
            raise scim_error(404, "scim_resource_not_found", f"User {user_id} does not exist")
        user = users[user_id]
        if request.method == "GET":
            return 200, self.fake._public_user(user)
        if request.method == "PUT":
            version = uaa_records.version_asked(request.header("If-Match"),
                                                user["meta"]["version"])
            body = _json_object(request)
            if body is None:
                return _error(400, "invalid_scim_resource", "Invalid user body")
            users[user_id] = uaa_records.replaced_user(user, body, version)
            return 200, self.fake._public_user(users[user_id])
        if request.method == "DELETE":
            return 200, self.fake._public_user(users.pop(user_id))
        return _NOT_ALLOWED


def _user_member(user_id: str) -> dict:
    return {"origin": "uaa", "type": "USER", "value": user_id}


def _token_lifetime(client: dict) -> int:
    """Seconds a new access token lasts: the client's own validity when set,
    else the zone's default."""
    return client.get("access_token_validity") or TOKEN_LIFETIME


def _error(status: int, error: str, description: str):
    """An error answer as the UAA writes it."""
    return status, {"error": error, "error_description": description}


_NOT_ALLOWED = _error(405, "method_not_allowed", "Request method not supported")


def _json_object(request: Request) -> Optional[dict]:
    try:
        body = json.loads(request.body)
    except ValueError:
        return None
    return body if isinstance(body, dict) else None


def _projected(page: dict, query: dict, kind: str) -> dict:
    """The page with its records cut to the query's attributes."""
    page["resources"] = scim_filter.projected(page["resources"], query, kind)
    return page


def main():
    parser = argparse.ArgumentParser(description="A fake UAA server over HTTPS on 127.0.0.1.")
    parser.add_argument("--seed", help="JSON file with clients, users and injections")
    parser.add_argument("--log", help="file to which each request is appended as a JSON line")
    parser.add_argument("--max-count", type=int, default=uaa_records.MAX_COUNT,
                        help="the largest page any list gives")
    args = parser.parse_args()
    server = FakeUaa(log_file=args.log, max_count=args.max_count)
    if args.seed:
        with open(args.seed) as seed_file:
            seed = json.load(seed_file)
        for client in seed.get("clients", []):
            client = dict(client)
            server.add_client(client.pop("client_id"), client.pop("client_secret", ""), **client)
        for user in seed.get("users", []):
            user = dict(user)
            server.add_user(user.pop("userName"), user.pop("password", ""), **user)
        for group in seed.get("groups", []):
            members = [server.user_named(name)["id"] for name in group.get("members", [])]
            server.add_group(group["displayName"], group.get("description"), members)
        for injection in seed.get("injections", []):
            server.inject(**injection)
    server.start()
    print(json.dumps({"url": server.url, "ca_file": server.ca_file, "port": server.port}),
          flush=True)
    stopped = threading.Event()
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        signal.signal(signal_number, lambda *_: stopped.set())
    while not stopped.wait(1):
        pass
    server.stop()


if __name__ == "__main__":
    main()
