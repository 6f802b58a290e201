"""How a UAA server writes and lists its records, apart from HTTP: the
paging of every list, a user replaced by PUT or merged by PATCH, a client
merged by PUT, and the error bodies of its SCIM endpoints. Each rule follows
what the server does, including where that is hard on a client (a user PUT
that leaves out `active` or `verified` sets them to true, a PATCH too)."""
import time
from typing import Optional

# The default of the server's userMaxCount, clientMaxCount and groupMaxCount.
MAX_COUNT = 500
DEFAULT_COUNT = 100

# What the server's user reader accepts; anything else is refused.
_USER_MEMBERS = {m.lower() for m in (
    "id", "userName", "externalId", "meta", "schemas", "userType", "title", "timezone",
    "profileUrl", "preferredLanguage", "phoneNumbers", "password", "nickname", "name",
    "locale", "emails", "groups", "displayName", "active", "verified", "origin", "zoneId",
    "aliasId", "aliasZid", "salt", "passwordLastModified", "approvals", "lastLogonTime",
    "previousLogonTime")}
# Kept by the server when a user is written; the rest of a record comes from
# elsewhere (groups, approvals) or is not stored at all (displayName, title...).
_STORED_NAME_PARTS = ("givenName", "familyName")


class Refusal(Exception):
    """An error answer: status and body."""

    def __init__(self, status: int, body):
        super().__init__(status)
        self.status = status
        self.body = body


def scim_error(status: int, error: str, description: str) -> Refusal:
    """A SCIM endpoint's error: the exception's name as `error`, its message
    twice (`message` and `error_description`)."""
    return Refusal(status, {"error": error, "message": description,
                            "error_description": description})


def timestamp() -> str:
    return time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())


# --- Lists ----------------------------------------------------------------------

def page(items: list, query: dict, schema: str, kind: str, max_count: int) -> dict:
    """One page of `items` as the server answers GET /Users, /Groups or
    /oauth/clients (`kind`): `count` 100 unless asked, cut to `max_count`
    without a word; `itemsPerPage` is that count (for clients no more than
    the number of clients), not the number of records returned; a start past
    the end gives an empty page. Only the user list moves a `startIndex`
    below 1 to 1: the other two fail on it."""
    start = _integer(query, "startIndex", 1)
    count = min(_integer(query, "count", DEFAULT_COUNT), max_count)
    if kind == "clients":
        count = min(count, len(items))
    if kind == "users" and start < 1:
        start = 1
    first, end = start - 1, min(start - 1 + count, len(items))
    if first < 0 and (end > first if kind == "clients" else count > 0 and items):
        raise scim_error(500, "scim", "Unexpected error")
    resources = items[first:end] if 0 <= first < end else []
    return {"resources": resources, "startIndex": start, "itemsPerPage": count,
            "totalResults": len(items), "schemas": [schema]}


def _integer(query: dict, name: str, default: int) -> int:
    values = query.get(name)
    if not values:
        return default
    try:
        return int(values[0])
    except ValueError:
        raise scim_error(400, "scim", f"Failed to convert value of type 'java.lang.String' "
                                      f"to required type 'int'; For input string: "
                                      f"\"{values[0]}\"") from None


# --- Users ----------------------------------------------------------------------

def version_asked(header: Optional[str], current: int) -> int:
    """The version an If-Match header names ("*" for the current one, quotes
    around it allowed); a missing one is refused with the PUT's words even on
    a PATCH, as the server does."""
    if header is None:
        raise scim_error(400, "scim", "Missing If-Match for PUT")
    value = header.strip().strip('"')
    if value == "*":
        return current
    try:
        return int(value)
    except ValueError:
        raise scim_error(400, "scim", "Invalid version match header (should be a version "
                                      "number): " + header) from None


def check_user_body(body: dict):
    """Refuses a body holding a member the server's user reader does not know."""
    for key in body:
        if key.lower() not in _USER_MEMBERS:
            raise scim_error(400, "scim", f'JSON parse error: unrecognized field "{key}"')


def replaced_user(stored: dict, body: dict, version: int) -> dict:
    """The user after PUT: every stored column is written from the body, so
    what the body leaves out takes the server's default (`active` and
    `verified` true, `externalId` none, `origin` uaa); a version other than
    the stored one is refused."""
    check_user_body(body)
    if not isinstance(body.get("name"), dict):
        # The server reads the given name of a name the body did not send.
        raise scim_error(500, "scim", "Unexpected error")
    if not isinstance(body.get("userName"), str) or not body["userName"].strip():
        raise scim_error(400, "invalid_scim_resource", "A username must be provided.")
    origin = body.get("origin") or "uaa"
    if origin != stored.get("origin", "uaa"):
        raise scim_error(400, "invalid_scim_resource",
                         "Cannot change user's origin in update operation.")
    if version != stored["meta"]["version"]:
        raise scim_error(409, "scim_resource_conflict",
                         f"Attempt to update a user ({stored['id']}) with wrong version: "
                         f"expected={stored['meta']['version']} but found={version}")
    user = {k: v for k, v in stored.items()
            if k in ("id", "meta", "zoneId", "passwordLastModified", "password", "schemas",
                     "groups", "approvals")}
    name = body["name"]
    user.update({"userName": body["userName"],
                 "name": {k: name[k] for k in _STORED_NAME_PARTS if name.get(k) is not None},
                 "emails": list(body.get("emails") or []),
                 "active": body.get("active", True) is not False,
                 "verified": body.get("verified", True) is not False,
                 "origin": origin})
    if body.get("phoneNumbers"):
        user["phoneNumbers"] = list(body["phoneNumbers"])
    if body.get("externalId"):
        user["externalId"] = body["externalId"]
    user["meta"] = dict(stored["meta"], version=version + 1, lastModified=timestamp())
    return user


def patched_user(stored: dict, body: dict, version: int) -> dict:
    """The user after PATCH: the body's members merged into the stored
    record, then written as by PUT. `active` and `verified` are taken from
    the body and so become true when it leaves them out, as on the server."""
    check_user_body(body)
    if body.get("origin") and body["origin"] != stored.get("origin", "uaa"):
        raise scim_error(400, "invalid_scim_resource", "Cannot change origin in patch of user.")
    merged = dict(stored)
    for key in ("userName", "externalId"):
        if body.get(key) is not None:
            merged[key] = body[key]
    merged["active"] = body.get("active", True) is not False
    merged["verified"] = body.get("verified", True) is not False
    if isinstance(body.get("name"), dict):
        name = dict(stored.get("name") or {})
        name.update({k: v for k, v in body["name"].items() if v is not None})
        merged["name"] = name
    if body.get("emails"):
        emails = list(stored.get("emails") or []) + list(body["emails"])
        primary = next((e for e in emails if e.get("primary")), emails[0])
        merged["emails"] = [{"value": primary.get("value"), "primary": True}]
    if body.get("phoneNumbers"):
        merged["phoneNumbers"] = list(body["phoneNumbers"]) + list(stored.get("phoneNumbers")
                                                                  or [])
    return replaced_user(stored, {k: v for k, v in merged.items()
                                  if k.lower() in _USER_MEMBERS and k != "password"}, version)


# --- Clients --------------------------------------------------------------------

# Members that an update leaves as stored when the body sends them empty or not at all.
_KEPT_WHEN_EMPTY = ("authorities", "authorized_grant_types", "redirect_uri", "resource_ids",
                    "scope")
# Members the server keeps in a client's columns; any other member is one of its
# "additional information", merged member by member.
_CLIENT_COLUMNS = {"client_id", "client_secret", "scope", "resource_ids",
                   "authorized_grant_types", "authorities", "autoapprove", "redirect_uri",
                   "access_token_validity", "refresh_token_validity", "name", "lastModified"}


def merged_client(stored: dict, body: dict) -> dict:
    """The client after PUT: the body, with empty or missing lists and
    validities taken from the stored client, `autoapprove` kept unless sent,
    additional members merged (a null one removed) and the secret untouched."""
    client = {k: v for k, v in body.items()
              if k in _CLIENT_COLUMNS and k not in ("client_secret", "lastModified")}
    client["client_secret"] = stored.get("client_secret", "")
    for key in _KEPT_WHEN_EMPTY:
        if not body.get(key) and key in stored:
            client[key] = stored[key]
    for key in ("access_token_validity", "refresh_token_validity", "autoapprove"):
        if body.get(key) is None and key in stored:
            client[key] = stored[key]
    extra = {k: v for k, v in stored.items() if k not in _CLIENT_COLUMNS}
    extra.update({k: v for k, v in body.items() if k not in _CLIENT_COLUMNS})
    client.update({k: v for k, v in extra.items() if v is not None})
    return client
