"""The fake UAA's token endpoint POST /oauth/token: the client authenticated
by HTTP Basic or by the form's client_id and client_secret (with either of
its two secrets while one is rotated), then the client credentials,
password and refresh-token grants, the password grant also with a one-time
passcode in place of the user's name and password. Password log-ins are
refused to inactive users and to users locked after LOCKOUT_AFTER failed
attempts in a row."""
import base64
import urllib.parse
from typing import Optional

import uaa_client_secrets
import uaa_passcodes
import uaa_tokens
from uaa_http import Request, error

LOCKOUT_AFTER = 5


def answer(fake, request: Request):
    """(status, body) of a token request."""
    client = _basic_client(fake, request) if request.header("Authorization") is not None \
        else _form_client(fake, request)
    if client is None:
        return 401, {"error": "unauthorized", "error_description": "Bad credentials"}
    form = urllib.parse.parse_qs(request.body, keep_blank_values=True)
    grant = (form.get("grant_type") or [""])[0]
    passcode_user = None
    if grant == "password" and "passcode" in form:
        # The passcode is read (and spent) before the token endpoint
        # looks at the client's grants or the scopes.
        passcode_user, refusal = uaa_passcodes.take(fake, form["passcode"][0])
        if refusal:
            return refusal
    if grant not in client.get("authorized_grant_types", []):
        return 401, {"error": "invalid_client",
                     "error_description": f"Unauthorized grant type: {grant}"}
    if grant == "refresh_token":
        return _refresh(fake, client, (form.get("refresh_token") or [""])[0])
    requested = [s for value in form.get("scope", []) for s in value.split()]
    user = None
    if grant == "client_credentials":
        allowed = client.get("authorities", [])
    elif passcode_user:
        user = passcode_user
        allowed = client.get("scope", [])
    elif grant == "password":
        user = fake.user_named((form.get("username") or [""])[0])
        refusal = _password_refusal(fake, user, (form.get("password") or [""])[0])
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
    lifetime = uaa_tokens.lifetime_for(client)
    token = fake.issue_token(client["client_id"], user, scopes, lifetime=lifetime)
    answered = {"access_token": token, "token_type": "bearer", "expires_in": lifetime,
                "scope": " ".join(scopes), "jti": fake.tokens[token]["jti"]}
    if user:
        answered["refresh_token"] = fake.tokens[token]["jti"] + "-r"
    return 200, answered


def _refresh(fake, client: dict, refresh_token: str):
    """A new token for the user and scopes of the password grant whose
    refresh token this is (its jti and "-r"), for the client it was issued
    to; the answer carries a new refresh token."""
    with fake.lock:
        found = next((c for c in fake.tokens.values()
                      if c["jti"] + "-r" == refresh_token and c.get("user_id")), None)
        user = fake.users.get(found["user_id"]) if found else None
    if user is None or found["client_id"] != client["client_id"]:
        return error(401, "invalid_token", "Invalid refresh token")
    lifetime = uaa_tokens.lifetime_for(client)
    token = fake.issue_token(client["client_id"], user, found["scope"], lifetime=lifetime)
    jti = fake.tokens[token]["jti"]
    return 200, {"access_token": token, "token_type": "bearer", "expires_in": lifetime,
                 "scope": " ".join(found["scope"]), "jti": jti, "refresh_token": jti + "-r"}


def _basic_client(fake, request: Request) -> Optional[dict]:
    value = request.header("Authorization") or ""
    kind, _, encoded = value.partition(" ")
    if kind != "Basic":
        return None
    try:
        client_id, _, secret = base64.b64decode(encoded, validate=True).decode().partition(":")
    except (ValueError, UnicodeDecodeError):
        return None
    with fake.lock:
        client = fake.clients.get(client_id)
    if client is None or not uaa_client_secrets.accepts(client, secret):
        return None
    return client


def _form_client(fake, request: Request) -> Optional[dict]:
    """The client named by the form's client_id and client_secret, the
    other way the token endpoint authenticates a client."""
    form = dict(request.form())
    if "client_id" not in form or "client_secret" not in form:
        return None
    with fake.lock:
        client = fake.clients.get(form["client_id"])
    if client is None or not uaa_client_secrets.accepts(client, form["client_secret"]):
        return None
    return client


def _password_refusal(fake, user: Optional[dict], password: str):
    """Why a password log-in is refused, or None. Wrong passwords in a row
    lock the user out, after which even the right one is refused."""
    bad = error(401, "unauthorized", "Bad credentials")
    if user is None:
        return bad
    with fake.lock:
        if user["id"] in fake.locked:
            return error(401, "unauthorized", "Your account has been locked because of too "
                                              "many failed attempts to login.")
        if user.get("password") != password:
            failures = fake.failed_logins.get(user["id"], 0) + 1
            fake.failed_logins[user["id"]] = failures
            if failures >= LOCKOUT_AFTER:
                fake.locked.add(user["id"])
            return bad
        fake.failed_logins.pop(user["id"], None)
    if not user.get("active", True):
        return error(401, "unauthorized", "User is disabled")
    return None
