"""The fake UAA's access tokens: issued as the token endpoint writes them
(JWTs signed with RS256 by the server's signing key, with the header and
claims the server puts in), remembered, and read back from a request's
bearer header while they last."""
import base64
import json
import secrets
import time
import uuid
from typing import Optional

import signing_keys
from uaa_http import Request

TOKEN_LIFETIME = 43199  # the zone's default, in seconds


def issue(fake, client_id: str, user: Optional[dict] = None, scopes=None,
          lifetime: int = TOKEN_LIFETIME, **extra) -> str:
    """A signed access token for the client (and the user, by the password
    grant), remembered by `fake` so that its endpoints accept it."""
    now = int(time.time())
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
                   "iss": f"{fake.url}/oauth/token", "zid": "uaa",
                   "aud": sorted({s.split(".")[0] for s in claims["scope"]} | {client_id})})
    claims.update(extra)
    token = sign(fake, claims)
    with fake.lock:
        fake.tokens[token] = claims
    return token


def sign(fake, claims: dict, key: Optional[signing_keys.SigningKey] = None) -> str:
    """`claims` as a JWT signed with RS256 by `key` (by default the server's
    signing key, the last it lists), with the header the server writes."""
    key = key or fake.signing_keys[-1]
    header = {"alg": "RS256", "jku": f"{fake.url}/token_keys", "kid": key.kid, "typ": "JWT"}
    signing_input = (_b64url(json.dumps(header, separators=(",", ":")).encode()) + "." +
                     _b64url(json.dumps(claims, separators=(",", ":")).encode()))
    return signing_input + "." + _b64url(key.sign(signing_input.encode()))


def bearer_claims(fake, request: Request) -> Optional[dict]:
    """The claims of the request's bearer token while it is valid."""
    value = request.header("Authorization") or ""
    kind, _, token = value.partition(" ")
    if kind.lower() != "bearer":
        return None
    with fake.lock:
        claims = fake.tokens.get(token)
    return claims if claims is not None and claims["exp"] > int(time.time()) else None


def lifetime_for(client: dict) -> int:
    """Seconds a new access token lasts: the client's own validity when set,
    else the zone's default."""
    return client.get("access_token_validity") or TOKEN_LIFETIME


def _b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()
