"""The UAA's mappings of outside identity providers' groups (an LDAP group's
DN, a SAML provider's group) to its own groups, under /Groups/External, as
the server keeps and answers them, down to what is hard on a client:

- a mapping that exists already is answered like a new one (201 with the
  mapping as stored), never refused;
- the external group is trimmed and stored in lower case, and the listing
  shows it so;
- the listing holds every group's mappings, narrowed only by `origin` and
  `externalGroup` (or the deprecated `filter` on those two), never by group;
  its page is cut at the end (`itemsPerPage` then says what is left, below
  zero past the end), with no cap on `count`;
- an unmapping looks the mapping up with SQL's LIKE ("_" and "%" match any
  character) before deleting it by equality, and answers a missing one 404;
- GET needs scim.read, POST and DELETE scim.write (or the zone's admin
  scope), else 403 insufficient_scope.
"""
import re
import urllib.parse
from typing import Optional

import uaa_records
from uaa_records import scim_error

SCHEMAS = ["urn:scim:schemas:core:1.0"]
ZONE_ADMIN = "zones.uaa.admin"
_PATH = "/Groups/External"
_DELETE = re.compile(r"^/Groups/External/groupId/([^/]+)/externalGroup/([^/]+)/origin/([^/]+)$")
# The deprecated filter: `origin` or `externalGroup` eq "VALUE", joined by `and`.
_FILTER_TERM = re.compile(r'\s*(\w+)\s+eq\s+"((?:[^"\\]|\\.)*)"\s*', re.IGNORECASE)


class GroupMappings:
    """The zone's mappings, in the order they were made."""

    def __init__(self, fake):
        self.fake = fake
        self.mappings = []  # {"groupId", "externalGroup", "origin", "added"}

    def add(self, group_id: str, external_group: str, origin: str = "ldap"):
        """Seeds a mapping as the server stores it."""
        self._insert(group_id, external_group.strip(), origin)

    def route(self, request, path: str, claims: Optional[dict]):
        """The answer for a path under /Groups/External, or None for any other."""
        if path != _PATH and not path.startswith(_PATH + "/"):
            return None
        if claims is None:
            return 401, {"error": "unauthorized",
                         "error_description": "Full authentication is required to access "
                                              "this resource"}
        needed = "scim.read" if request.method == "GET" else "scim.write"
        if request.method not in ("GET", "POST", "DELETE"):
            return 405, {"error": "method_not_allowed",
                         "error_description": "Request method not supported"}
        scopes = claims.get("scope", [])
        if needed not in scopes and ZONE_ADMIN not in scopes:
            return 403, {"error": "insufficient_scope",
                         "error_description": "Insufficient scope for this resource",
                         "scope": f"{needed} {ZONE_ADMIN}"}
        with self.fake.lock:
            if path == _PATH and request.method == "GET":
                return 200, self._list(urllib.parse.parse_qs(request.query,
                                                             keep_blank_values=True))
            if path == _PATH and request.method == "POST":
                return self._map(request)
            deleted = _DELETE.match(path)
            if deleted and request.method == "DELETE":
                return self._unmap(*(urllib.parse.unquote(g) for g in deleted.groups()))
        return 404, {"error": "not_found", "error_description": f"No resource at {request.path}"}

    # --- Reading --------------------------------------------------------------------

    def _list(self, query: dict) -> dict:
        start = uaa_records._integer(query, "startIndex", 1)
        count = uaa_records._integer(query, "count", uaa_records.DEFAULT_COUNT)
        origin = _first(query, "origin")
        external_group = _first(query, "externalGroup")
        text = _first(query, "filter")
        if text:
            if origin or external_group:
                raise scim_error(400, "scim", "Deprecated filter parameter may not be used in "
                                              "conjunction with origin or externalGroup parameters")
            values = _filter_values(text)
            origin = values.get("origin", origin)
            external_group = values.get("externalgroup", external_group)
        found = [self._public(m) for m in self._joined()
                 if (not origin or m["origin"] == origin)
                 and (not external_group or m["externalGroup"] == external_group)]
        # The server's crop, step by step.
        if start <= 0:
            start = 1
        if start - 1 >= len(found):
            count = 0
        if start - 1 + count >= len(found):
            count = len(found) - (start - 1)
        resources = found[start - 1:start - 1 + count] if count > 0 else []
        return {"resources": [{k: m[k] for k in ("groupId", "displayName", "externalGroup",
                                                 "origin")} for m in resources],
                "startIndex": start, "itemsPerPage": count, "totalResults": len(found),
                "schemas": SCHEMAS}

    def _joined(self) -> list:
        """The mappings whose group still exists, as the server joins them."""
        return [m for m in self.mappings if m["groupId"] in self.fake.groups]

    def _public(self, mapping: dict) -> dict:
        added = mapping["added"]
        return {"meta": {"version": 0, "created": added, "lastModified": added},
                "schemas": SCHEMAS, "groupId": mapping["groupId"],
                "externalGroup": mapping["externalGroup"],
                "displayName": self.fake.groups[mapping["groupId"]]["displayName"],
                "origin": mapping["origin"]}

    # --- Writing --------------------------------------------------------------------

    def _map(self, request):
        try:
            body = request.json()
        except ValueError:
            raise scim_error(400, "scim",
                             "JSON parse error: the request body is not JSON") from None
        if not isinstance(body, dict):
            raise scim_error(400, "scim", "JSON parse error")
        group_id = body.get("groupId") or self._group_id(body.get("displayName"))
        group = self.fake.groups.get(group_id)
        if group is None:
            raise scim_error(404, "scim", f"Group {group_id} does not exist")
        external_group = body.get("externalGroup")
        if isinstance(external_group, str):
            external_group = external_group.strip()
        if not external_group:
            raise scim_error(412, "scim_resource_constraint_failed",
                             "external group must not be null when mapping an external group")
        origin = body.get("origin") or "ldap"
        # A mapping held already is left as it is and answered as a new one.
        mapping = self._find(group_id, external_group, origin) or \
            self._insert(group_id, external_group, origin)
        return 201, self._public(mapping)

    def _unmap(self, group_id: str, external_group: str, origin: str):
        if group_id not in self.fake.groups:
            raise scim_error(404, "scim", f"Group {group_id} does not exist")
        external_group = external_group.strip()
        origin = origin or "ldap"
        like = _like(external_group)
        found = next((m for m in self._joined() if m["groupId"] == group_id
                      and m["origin"] == origin and like.match(m["externalGroup"])), None)
        if found is None:
            raise scim_error(404, "scim", f"The mapping between groupId {group_id} and external "
                                          f"group {external_group} does not exist")
        deleted = [m for m in self.mappings if m["groupId"] == group_id and m["origin"] == origin
                   and m["externalGroup"] == external_group.lower()]
        if not deleted:
            raise scim_error(404, "scim", "No group mappings deleted.")
        self.mappings.remove(deleted[0])
        return 200, self._public(found)

    def _group_id(self, display_name) -> str:
        if not isinstance(display_name, str) or not display_name.strip():
            raise scim_error(404, "scim", "Group not found, not name provided")
        group = self.fake.group_named(display_name)
        if group is None:
            raise scim_error(404, "scim", "Group not found:" + display_name)
        return group["id"]

    def _find(self, group_id: str, external_group: str, origin: str) -> Optional[dict]:
        return next((m for m in self.mappings if m["groupId"] == group_id
                     and m["origin"] == origin
                     and m["externalGroup"] == external_group.lower()), None)

    def _insert(self, group_id: str, external_group: str, origin: str) -> dict:
        mapping = {"groupId": group_id, "externalGroup": external_group.lower(),
                   "origin": origin, "added": uaa_records.timestamp()}
        self.mappings.append(mapping)
        return mapping


def _first(query: dict, name: str) -> str:
    values = query.get(name)
    return values[0] if values else ""


def _filter_values(text: str) -> dict:
    """`origin` and `externalGroup` of the deprecated filter (lower-cased
    names); any other attribute, operator or shape is refused as the server
    refuses it."""
    values = {}
    for term in re.split(r"\s+and\s+", text, flags=re.IGNORECASE):
        match = _FILTER_TERM.fullmatch(term)
        if not match or match.group(1).lower() not in ("origin", "externalgroup"):
            raise scim_error(400, "scim", "Filter not supported, please use origin and "
                                          "externalGroup parameters")
        values[match.group(1).lower()] = re.sub(r"\\(.)", r"\1", match.group(2))
    return values


def _like(pattern: str):
    """SQL's `lower(column) LIKE lower(pattern)` as a regular expression."""
    parts = (".*" if c == "%" else "." if c == "_" else re.escape(c) for c in pattern.lower())
    return re.compile("".join(parts) + r"\Z", re.DOTALL | re.IGNORECASE)
