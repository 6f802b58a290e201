"""A client's secrets as the UAA keeps them, and its secret-change endpoint
PUT /oauth/clients/ID/secret.

A client holds one secret, or two while one is rotated: the member
`client_secret` is then the list [older, newer]. The token endpoint takes
either. The change's body names a `changeMode`:
  UPDATE (or none)  the one `secret` given replaces both;
  ADD               `secret` is kept beside the current one, refused when the
                    client holds two already;
  DELETE            the older is dropped, refused when the client holds one.
Only a token with uaa.admin, clients.admin or clients.secret reaches the
endpoint, and only uaa.admin or clients.admin may change another client's
secret: a client changing its own gives its current one as `oldSecret`.
Refusals are the server's: 403 for the scope, 400 invalid_client with its
reason for the rest."""
from typing import Optional

# Any one of them lets a token in.
_GATE_SCOPES = ("uaa.admin", "clients.admin", "clients.secret")
# Either lets a token change any client's secret without the old one.
_ADMIN_SCOPES = ("uaa.admin", "clients.admin")


def live_secrets(client: dict) -> list:
    """The secrets a client authenticates with, the older first."""
    stored = client.get("client_secret", "")
    return list(stored) if isinstance(stored, list) else [stored]


def accepts(client: dict, secret: str) -> bool:
    return secret in live_secrets(client)


def scope_refusal(caller: dict):
    """The 403 for a token (its claims) that may not reach the endpoint at
    all, or None. The server checks this before it looks the client up."""
    if any(s in caller.get("scope", []) for s in _GATE_SCOPES):
        return None
    return 403, {"error": "insufficient_scope",
                 "error_description": "Insufficient scope for this resource",
                 "scope": " ".join(_GATE_SCOPES)}


def change(client: dict, body: Optional[dict], caller: dict):
    """(status, answer) of a secret change by the token `caller` (its
    claims, past scope_refusal) for `client`, which it changes in place when
    allowed. The body was read from JSON (None when it is not an object)."""
    scopes = caller.get("scope", [])
    if body is None:
        return _refusal("Invalid secret change request")
    if not any(s in scopes for s in _ADMIN_SCOPES):
        if caller.get("client_id") != client["client_id"]:
            return _refusal("Bad request. Not permitted to change another client's secret")
        if not accepts(client, body.get("oldSecret")):
            return _refusal("Previous secret is required and must be valid")
    secrets = live_secrets(client)
    mode = body.get("changeMode") or "UPDATE"
    new = body.get("secret")
    if mode == "ADD":
        if len(secrets) == 2:
            return _refusal("client secret is either empty or client already has two secrets.")
        if not isinstance(new, str):
            return _refusal("Client Secret cannot be null.")
        client["client_secret"] = [secrets[0], new]
        return 200, {"status": "ok", "message": "Secret is added"}
    if mode == "DELETE":
        if len(secrets) != 2:
            return _refusal("client secret is either empty or client has only one secret.")
        client["client_secret"] = secrets[1]
        return 200, {"status": "ok", "message": "Secret is deleted"}
    if mode != "UPDATE":
        return _refusal(f"Invalid change mode: {mode}")
    if not isinstance(new, str):
        return _refusal("Client Secret cannot be null.")
    client["client_secret"] = new
    return 200, {"status": "ok", "message": "secret updated"}


def _refusal(description: str):
    return 400, {"error": "invalid_client", "error_description": description}
