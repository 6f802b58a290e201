"""A small UAA server over HTTPS on 127.0.0.1, for the end-to-end tests.

It answers the requests the UAA client library sends the way the public
UAA server does, down to the answers that are hard on a client. This file
holds the server's state, its seeding and its life cycle; each area answers
in a file of its own:

  uaa_http.py            requests as recorded, the TLS server, the rate
                         limiter and the injected answers
  uaa_routes.py          which area answers which path, and the bearer token
  uaa_info.py            the info page /login and the signing keys /token_keys
  uaa_token_endpoint.py  /oauth/token: client authentication, the grants,
                         the lock-out after failed log-ins
  uaa_passcodes.py       one-time passcodes for the password grant
  uaa_tokens.py          the access tokens issued, signed (signing_keys.py)
                         and read back
  uaa_users.py           /Users, with passwords and account states
  uaa_groups.py          /Groups and their members
  uaa_group_mappings.py  /Groups/External, outside groups mapped to groups
  uaa_clients.py         /oauth/clients (uaa_client_secrets.py: the secrets)
  uaa_records.py         how records are written and paged
  scim_filter.py         how lists are filtered, sorted and cut to attributes

It records every request (method, raw path, query, headers, body) so tests
can assert on them, and tests can seed clients and users, replace the
answer for a path and make its rate limiter refuse requests.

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
import functools
import json
import os
import signal
import ssl
import sys
import threading
from typing import Optional

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import certs as certs_module  # noqa: E402
import signing_keys  # noqa: E402
import uaa_group_mappings  # noqa: E402
import uaa_groups  # noqa: E402
import uaa_passcodes  # noqa: E402
import uaa_records  # noqa: E402
import uaa_routes  # noqa: E402
import uaa_tokens  # noqa: E402
import uaa_users  # noqa: E402
from uaa_http import JSON_TYPE, Injection, RateLimit, TLSServer  # noqa: E402
from uaa_passcodes import PASSCODE_LIFETIME  # noqa: E402
from uaa_token_endpoint import LOCKOUT_AFTER  # noqa: E402,F401  (tests read it here)
from uaa_tokens import TOKEN_LIFETIME  # noqa: E402

_UNSET = object()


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
        self._server = TLSServer(("127.0.0.1", 0), context, self,
                                 functools.partial(uaa_routes.answer, self))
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
            user = uaa_users.new_user({"userName": user_name, "password": password, **fields})
            self.users[user["id"]] = user
        return user

    def inject(self, path: str, status: int = 200, body="", content_type=_UNSET,
               method: Optional[str] = None, times: Optional[int] = None, headers=(),
               truncated: bool = False):
        """Answers requests for `path` (without query) with this status and
        body (a text, bytes sent as they stand, or any other value sent as
        JSON) instead of the normal answer, for `method` only when given and
        `times` times when given. The content type defaults to JSON; None
        sends no Content-Type. A truncated answer announces more body than it
        sends and closes the connection."""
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
            group = uaa_groups.new_group(body)
            group["members"] = [uaa_groups.user_member(user_id) for user_id in members]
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
        return uaa_passcodes.issue(self, user_name, lifetime)

    # --- Tokens ---------------------------------------------------------------

    def issue_token(self, client_id: str, user: Optional[dict] = None, scopes=None,
                    lifetime: int = TOKEN_LIFETIME, **extra) -> str:
        """A signed JWT access token as the token endpoint gives it; the SCIM
        endpoints accept it until it expires."""
        return uaa_tokens.issue(self, client_id, user, scopes, lifetime, **extra)

    def sign(self, claims: dict, key: Optional[signing_keys.SigningKey] = None) -> str:
        """`claims` as a JWT signed with RS256 by `key` (by default the server's
        signing key), with the header the server writes."""
        return uaa_tokens.sign(self, claims, key)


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
