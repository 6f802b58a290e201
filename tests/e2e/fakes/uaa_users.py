"""The fake UAA's SCIM users under /Users: the list and its writes, one
user's reads and writes (PUT replaces, PATCH merges, by uaa_records' rules),
a user's new password and account status. Every function answers
(status, body) for a caller whose token the routes have checked, under
the fake's lock; passwords never leave the server."""
import uuid

import scim_filter
import uaa_records
from uaa_http import NOT_ALLOWED, Request, error, json_object
from uaa_records import scim_error

_SCHEMAS = ["urn:scim:schemas:core:1.0"]
# Members the server sets itself, whatever a new user's body says.
_SERVER_SET = ("id", "meta", "schemas", "zoneId", "passwordLastModified")


def new_user(body: dict) -> dict:
    """A user as the server stores a new one, password included."""
    now = uaa_records.timestamp()
    user = {"id": str(uuid.uuid4()),
            "meta": {"version": 0, "created": now, "lastModified": now},
            "name": {}, "emails": [], "groups": [], "approvals": [],
            "active": True, "verified": False, "origin": "uaa", "zoneId": "uaa",
            "passwordLastModified": now, "schemas": list(_SCHEMAS)}
    for key, value in body.items():
        if key not in _SERVER_SET:
            user[key] = value
    user.setdefault("password", "")
    return user


def public(user: dict) -> dict:
    """The user as the server shows it: without its password."""
    return {k: v for k, v in user.items() if k != "password"}


def users(fake, request: Request, query: dict):
    """GET or POST /Users."""
    stored = fake.users
    if request.method == "GET":
        return 200, scim_filter.listed([public(u) for u in stored.values()], query, "users",
                                       fake.max_count)
    if request.method == "POST":
        body = json_object(request)
        if body is None or not body.get("userName"):
            return 400, {"error": "invalid_scim_resource",
                         "error_description": "A username must be provided."}
        if fake.user_named(body["userName"]):
            return 409, {"error": "scim_resource_already_exists",
                         "error_description": f"Username already in use: {body['userName']}"}
        user = new_user(body)
        stored[user["id"]] = user
        return 201, public(user)
    return NOT_ALLOWED


def user(fake, request: Request, user_id: str):
    """GET, PUT or DELETE /Users/ID."""
    found = _stored(fake, user_id)
    if request.method == "GET":
        return 200, public(found)
    if request.method == "PUT":
        return _rewritten(fake, request, user_id, uaa_records.replaced_user)
    if request.method == "DELETE":
        return 200, public(fake.users.pop(user_id))
    return NOT_ALLOWED


def patch(fake, request: Request, user_id: str):
    """PATCH /Users/ID."""
    return _rewritten(fake, request, user_id, uaa_records.patched_user)


def password(fake, request: Request, user_id: str, caller: dict):
    """PUT /Users/ID/password by the token `caller` (its claims): a new
    password, checked in the server's order: who may change it (a client's
    token anyone's; a user their own only, with the old one given and right;
    an admin (uaa.admin) anyone's, but their own only with the old one
    given), then the same password again (422), then the default policy
    (1 to 255 characters, 400), and last an old password given by anyone,
    even an empty one, must be right (401)."""
    found = _stored(fake, user_id)
    if request.method != "PUT":
        return NOT_ALLOWED
    body = json_object(request)
    if body is None:
        return error(400, "invalid_password", "Password must not be empty")
    current = found.get("password")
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
            return error(401, "unauthorized", "Old password is incorrect")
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
        return error(401, "unauthorized", "Old password is incorrect")
    found["password"] = new
    found["passwordLastModified"] = uaa_records.timestamp()
    return 200, {"status": "ok", "message": "password updated"}


def status(fake, request: Request, user_id: str):
    """PATCH /Users/ID/status: only unlocks (a lock comes from failed
    log-ins alone) and asks for a password change."""
    _stored(fake, user_id)
    if request.method != "PATCH":
        return NOT_ALLOWED
    body = json_object(request)
    if body is None or not body or any(k not in ("locked", "passwordChangeRequired")
                                       for k in body):
        return error(400, "invalid_scim_resource", "Invalid user status")
    if body.get("locked", False) is not False:
        return error(400, "invalid_scim_resource",
                     "Cannot set user account to locked. User accounts only become locked "
                     "through exceeding the allowed failed login attempts.")
    if "locked" in body:
        fake.locked.discard(user_id)
        fake.failed_logins.pop(user_id, None)
    return 200, body


def _stored(fake, user_id: str) -> dict:
    """The stored user, or the server's 404 raised."""
    found = fake.users.get(user_id)
    if found is None:
        raise scim_error(404, "scim_resource_not_found", f"User {user_id} does not exist")
    return found


def _rewritten(fake, request: Request, user_id: str, rewrite):
    """The stored user rewritten from the request's body by `rewrite`
    (replaced or patched), at the version its If-Match asks for."""
    found = _stored(fake, user_id)
    version = uaa_records.version_asked(request.header("If-Match"), found["meta"]["version"])
    body = json_object(request)
    if body is None:
        return error(400, "invalid_scim_resource", "Invalid user body")
    fake.users[user_id] = rewrite(found, body, version)
    return 200, public(fake.users[user_id])
