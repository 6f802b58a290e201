"""Which part of the fake UAA answers which request, and the bearer token
every path but the info page, the token endpoint and the signing keys
asks for. Paths are matched with their runs of "/" folded into one, as the
server's own routing does; the error texts keep the path as sent."""
import re
import urllib.parse

import uaa_clients
import uaa_groups
import uaa_info
import uaa_token_endpoint
import uaa_tokens
import uaa_users
from uaa_http import UNAUTHORISED, Request

_GROUPS = re.compile(r"^/Groups(?:/([^/]+)(/members(?:/([^/]+))?)?)?$")
_CLIENT_SECRET = re.compile(r"^/oauth/clients/([^/]+)/secret$")
_USER_PART = re.compile(r"^/Users/([^/]+)/(password|status)$")
_USER = re.compile(r"^/Users/([^/]+)$")


def answer(fake, request: Request):
    """(status, body) for a request past the rate limiter and the injections;
    a body of None sends none. A Refusal raised is the answer too."""
    path = re.sub("/+", "/", request.path)
    query = urllib.parse.parse_qs(request.query, keep_blank_values=True)
    if path == "/login" and request.method == "GET":
        return 200, uaa_info.info(fake)
    if path == "/oauth/token" and request.method == "POST":
        return uaa_token_endpoint.answer(fake, request)
    if path == "/token_keys" and request.method == "GET":
        return 200, uaa_info.token_keys(fake)
    claims = uaa_tokens.bearer_claims(fake, request)
    mapped = fake.group_mappings.route(request, path, claims)
    if mapped is not None:
        return mapped
    groups = _GROUPS.match(path)
    secret = _CLIENT_SECRET.match(path)
    user_part = _USER_PART.match(path)
    patched = _USER.match(path) if request.method == "PATCH" else None
    in_records = path.startswith("/oauth/clients") or path.startswith("/Users")
    if (groups or secret or user_part or patched or in_records) and claims is None:
        return UNAUTHORISED
    with fake.lock:
        if groups:
            group_id, members, member_id = (
                urllib.parse.unquote(g) if g else g for g in groups.groups())
            if group_id is None:
                return uaa_groups.groups(fake, request, query)
            if members is None:
                return uaa_groups.group(fake, request, group_id)
            return uaa_groups.members(fake, request, group_id, member_id)
        if secret:
            return uaa_clients.secret(fake, request, urllib.parse.unquote(secret.group(1)),
                                      claims)
        if patched:
            return uaa_users.patch(fake, request, urllib.parse.unquote(patched.group(1)))
        if user_part:
            user_id = urllib.parse.unquote(user_part.group(1))
            if user_part.group(2) == "password":
                return uaa_users.password(fake, request, user_id, claims)
            return uaa_users.status(fake, request, user_id)
        if path == "/oauth/clients":
            return uaa_clients.clients(fake, request, query)
        if path.startswith("/oauth/clients/"):
            client_id = urllib.parse.unquote(path[len("/oauth/clients/"):])
            return uaa_clients.client(fake, request, client_id)
        if path == "/Users":
            return uaa_users.users(fake, request, query)
        if path.startswith("/Users/"):
            return uaa_users.user(fake, request, urllib.parse.unquote(path[len("/Users/"):]))
    return 404, {"error": "not_found", "error_description": f"No resource at {request.path}"}
