"""The query parameters of a UAA server's lists (GET /Users, /Groups and
/oauth/clients), apart from HTTP: the SCIM filter, sortBy and sortOrder, and
attributes, and the page a list answers with them (`listed`). Each rule
follows the server's own code:

- `filter` is parsed by the SCIM grammar (attribute paths, eq co sw pr gt ge
  lt le, and binding tighter than or, parentheses, names and operators in any
  case, quoted strings with JSON escapes, unquoted numbers and booleans); a
  text that does not parse is tried again with its single quotes read as
  double ones. Every attribute must be one of the names the server's
  converter knows and a column of the list's table. Quoted values compare
  without regard to case (co and sw as LIKE patterns), unquoted ones as
  numbers or booleans (unquoted, nothing else parses); a record without
  the value never matches.
- `sortBy` is mapped to a column and must be one the table sorts by;
  `sortOrder` is ascending only when it says so (exactly "ascending" for
  users, in any case for groups and clients), anything else is descending.
- `attributes` turns each record into an object of the members asked for,
  named as asked and read as JSON paths from the whole record (null when the
  record has none; a user's "emails.X", "givenName" and "familyName" read
  inside emails and name, the way the server rewrites them).

Each endpoint refuses what it cannot use with a 400 in its own words:
"Invalid filter expression: [FILTER] [SORTBY]" for users and clients (the
default sortBy included), "Invalid filter expression: [FILTER]" for groups,
the users' and groups' texts HTML-escaped, clients' error "unknown_error"."""
import json
import re
from typing import Optional

import uaa_records
from uaa_records import Refusal, scim_error

# The names the server's filter converter takes, compared in lower case.
_VALID_NAMES = {
    "id", "created", "lastmodified", "version", "username", "password", "email", "givenname",
    "familyname", "name.familyname", "name.givenname", "active", "phonenumber", "verified",
    "origin", "identity_zone_id", "passwd_lastmodified", "passwd_change_required",
    "last_logon_success_time", "previous_logon_success_time", "displayname", "scope", "group_id",
    "member_id", "member_type", "description", "client_id", "authorized_grant_types",
    "web_server_redirect_uri", "redirect_uri", "access_token_validity", "refresh_token_validity",
    "autoapprove", "show_on_home_page", "created_by", "required_user_groups", "user_id",
    "meta.lastmodified", "meta.created", "meta.location", "meta.resourcetype", "meta.version",
    "emails.value", "groups.display", "phonenumbers.value", "gm.external_group", "gm.origin",
    "g.displayname", "g.id", "external_id"}

_TIMESTAMP = re.compile(r"^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$")


class FilterError(Exception):
    """A filter, sort field or attribute the server cannot use."""


# --- Tables ---------------------------------------------------------------------

def _joined(values) -> Optional[str]:
    if values is None:
        return None
    if isinstance(values, (list, tuple)):
        return ",".join(str(v) for v in values)
    return str(values)


def _primary_email(user: dict) -> Optional[str]:
    emails = user.get("emails") or []
    primary = next((e for e in emails if e.get("primary")), emails[0] if emails else None)
    return primary.get("value") if primary else None


class _Table:
    """A list's table: its columns (what a record holds in each), the names
    the server maps onto them, and the columns it sorts by."""

    def __init__(self, columns: dict, aliases: dict, sortable: set):
        self.columns = columns
        self.aliases = aliases
        self.sortable = sortable

    def column(self, name: str) -> str:
        lower = name.lower()
        lower = self.aliases.get(lower, lower)
        return lower[len("meta."):] if lower.startswith("meta.") else lower

    def value(self, record: dict, column: str):
        return self.columns[column](record)


def _meta(name: str):
    def read(record: dict):
        meta = record.get("meta")
        return meta.get(name) if isinstance(meta, dict) else None
    return read


_META = {"created": _meta("created"), "lastmodified": _meta("lastModified"),
         "version": _meta("version")}

_TABLES = {
    "users": _Table(
        {"id": lambda r: r.get("id"), **_META,
         "username": lambda r: r.get("userName"), "email": _primary_email,
         "givenname": lambda r: (r.get("name") or {}).get("givenName"),
         "familyname": lambda r: (r.get("name") or {}).get("familyName"),
         "active": lambda r: r.get("active"), "verified": lambda r: r.get("verified"),
         "phonenumber": lambda r: ((r.get("phoneNumbers") or [{}])[0]).get("value"),
         "origin": lambda r: r.get("origin"), "external_id": lambda r: r.get("externalId"),
         "identity_zone_id": lambda r: r.get("zoneId"),
         "passwd_lastmodified": lambda r: r.get("passwordLastModified"),
         "last_logon_success_time": lambda r: r.get("lastLogonTime"),
         "previous_logon_success_time": lambda r: r.get("previousLogonTime"),
         "salt": lambda r: None, "alias_id": lambda r: None, "alias_zid": lambda r: None},
        {"emails.value": "email", "phonenumbers.value": "phonenumber",
         "name.givenname": "givenname", "name.familyname": "familyname",
         "externalid": "external_id"},
        {"id", "version", "created", "lastmodified", "username", "email", "givenname",
         "familyname", "active", "phonenumber", "verified", "origin", "external_id",
         "identity_zone_id", "alias_id", "alias_zid", "salt", "passwd_lastmodified",
         "last_logon_success_time", "previous_logon_success_time"}),
    "groups": _Table(
        {"id": lambda r: r.get("id"), **_META,
         "displayname": lambda r: r.get("displayName"),
         "description": lambda r: r.get("description"),
         "identity_zone_id": lambda r: r.get("zoneId")},
        {},
        {"id", "displayname", "description", "created", "lastmodified", "version",
         "identity_zone_id"}),
    "clients": _Table(
        {"client_id": lambda r: r.get("client_id"),
         "resource_ids": lambda r: _joined(r.get("resource_ids")),
         "scope": lambda r: _joined(r.get("scope")),
         "authorized_grant_types": lambda r: _joined(r.get("authorized_grant_types")),
         "web_server_redirect_uri": lambda r: _joined(r.get("redirect_uri")),
         "authorities": lambda r: _joined(r.get("authorities")),
         "access_token_validity": lambda r: r.get("access_token_validity"),
         "refresh_token_validity": lambda r: r.get("refresh_token_validity"),
         "autoapprove": lambda r: _joined(r.get("autoapprove")),
         "lastmodified": lambda r: r.get("lastModified"),
         "required_user_groups": lambda r: _joined(r.get("required_user_groups")),
         "show_on_home_page": lambda r: r.get("show_on_home_page"),
         "created_by": lambda r: None, "identity_zone_id": lambda r: "uaa"},
        {"redirect_uri": "web_server_redirect_uri"},
        {"client_id", "resource_ids", "scope", "authorized_grant_types",
         "web_server_redirect_uri", "authorities", "access_token_validity",
         "refresh_token_validity", "autoapprove", "lastmodified", "required_user_groups",
         "created_by", "identity_zone_id", "show_on_home_page"}),
}

# What a list is asked for when a parameter is left out.
_DEFAULT_FILTER = {"users": "id pr", "groups": "id pr", "clients": "client_id pr"}
_DEFAULT_SORT = {"users": "created", "groups": "created", "clients": "client_id"}


# --- Parsing --------------------------------------------------------------------

_OPERATORS = ("eq", "co", "sw", "pr", "gt", "ge", "lt", "le")
_UNQUOTED = re.compile(r"^(?:true|false|null|-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)$", re.IGNORECASE)
_ATTRIBUTE = re.compile(r"(?:urn:[^\s()]*:)?[A-Za-z_$][\w$-]*(?:\.[A-Za-z_$][\w$-]*)?")


class _Parser:
    def __init__(self, text: str):
        self.text = text
        self.at = 0

    def parse(self):
        node = self._or()
        self._blanks()
        if self.at != len(self.text):
            raise FilterError(f"Unexpected text at position {self.at}")
        return node

    def _blanks(self):
        while self.at < len(self.text) and self.text[self.at] == " ":
            self.at += 1

    def _word(self) -> str:
        self._blanks()
        match = re.compile(r"[^\s()]+").match(self.text, self.at)
        return match.group(0) if match else ""

    def _keyword(self, *words) -> Optional[str]:
        word = self._word()
        if word.lower() in words:
            self.at += len(word)
            return word.lower()
        return None

    def _or(self):
        node = self._and()
        while self._keyword("or"):
            node = ("or", node, self._and())
        return node

    def _and(self):
        node = self._term()
        while self._keyword("and"):
            node = ("and", node, self._term())
        return node

    def _term(self):
        self._blanks()
        if self.text.startswith("(", self.at):
            self.at += 1
            node = self._or()
            self._blanks()
            if not self.text.startswith(")", self.at):
                raise FilterError("Expected ')'")
            self.at += 1
            return node
        match = _ATTRIBUTE.match(self.text, self.at)
        if not match:
            raise FilterError(f"Expected an attribute at position {self.at}")
        self.at = match.end()
        path = match.group(0).rsplit(":", 1)[-1]
        operator = self._keyword(*_OPERATORS)
        if operator is None:
            raise FilterError(f"Unrecognized operator at position {self.at}")
        if operator == "pr":
            return ("pr", path, None, False)
        self._blanks()
        if self.text.startswith('"', self.at):
            return (operator, path, self._quoted(), True)
        value = self._word()
        # Unquoted, only a number, a boolean or null: 'x' is no value.
        if not _UNQUOTED.match(value):
            raise FilterError(f"Invalid value at position {self.at}")
        self.at += len(value)
        return (operator, path, value, False)

    def _quoted(self) -> str:
        end = self.at + 1
        while end < len(self.text) and self.text[end] != '"':
            end += 2 if self.text[end] == "\\" else 1
        if end >= len(self.text):
            raise FilterError("Unterminated string")
        try:
            value = json.loads(self.text[self.at:end + 1])
        except ValueError:
            raise FilterError("Invalid escape in string") from None
        self.at = end + 1
        return value


def parse(text: str):
    """The filter's tree; a text the grammar refuses is read again with its
    single quotes as double ones, as the server does."""
    try:
        node = _Parser(text).parse()
    except FilterError:
        node = _Parser(text.replace("'", '"')).parse()
    invalid = [path for path in _paths(node) if path.lower() not in _VALID_NAMES]
    if invalid:
        raise FilterError("Invalid filter attributes:" + ",".join(invalid))
    return node


def _paths(node):
    if node[0] in ("and", "or"):
        return _paths(node[1]) + _paths(node[2])
    return [node[1]]


# --- Matching -------------------------------------------------------------------

def _matches(node, record: dict, table: _Table) -> bool:
    operator = node[0]
    if operator == "and":
        return _matches(node[1], record, table) and _matches(node[2], record, table)
    if operator == "or":
        return _matches(node[1], record, table) or _matches(node[2], record, table)
    _, path, value, quoted = node
    column = table.column(path)
    if column not in table.columns:
        # A name the converter takes but the table lacks fails in the database.
        raise FilterError("Invalid filter: no column " + column)
    actual = table.value(record, column)
    if operator == "pr":
        return actual is not None
    if not quoted and value.lower() == "null":
        return actual is None if operator == "eq" else False
    if actual is None:
        return False
    if quoted:
        if isinstance(actual, bool):
            actual = "true" if actual else "false"
        left, right = str(actual), value
        if not _TIMESTAMP.match(value):
            left, right = left.lower(), right.lower()
    elif value.lower() in ("true", "false"):
        if not isinstance(actual, bool):
            raise FilterError(f"Invalid comparison of {column} with {value}")
        left, right = actual, value.lower() == "true"
    else:
        right = float(value)
        if isinstance(actual, bool) or not isinstance(actual, (int, float)):
            raise FilterError(f"Invalid comparison of {column} with {value}")
        left = actual
    if operator == "co":
        return isinstance(left, str) and right in left
    if operator == "sw":
        return isinstance(left, str) and left.startswith(right)
    try:
        return {"eq": left == right, "gt": left > right, "ge": left >= right,
                "lt": left < right, "le": left <= right}[operator]
    except TypeError:
        raise FilterError(f"Invalid comparison of {column} with {value}") from None


# --- The list's query -----------------------------------------------------------

def _html_escaped(text: str) -> str:
    """`text` as the server's HTML escaping writes it."""
    for plain, escaped in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"),
                           ("'", "&#39;")):
        text = text.replace(plain, escaped)
    return text


def _first(query: dict, name: str) -> Optional[str]:
    values = query.get(name)
    return values[0] if values else None


def _refusal(kind: str, text: str) -> Refusal:
    if kind == "clients":
        return Refusal(400, {"error": "unknown_error", "error_description": text})
    return scim_error(400, "scim", text)


def selected(items: list, query: dict, kind: str) -> list:
    """The records of `items` (the whole records of the list `kind`) that the
    query's filter selects, in its sort order; the endpoint's 400 for a
    filter or sort field it cannot use."""
    table = _TABLES[kind]
    filter_text = _first(query, "filter")
    if filter_text is None:
        filter_text = _DEFAULT_FILTER[kind]
    sort_by = _first(query, "sortBy")
    if sort_by is None:
        sort_by = _DEFAULT_SORT[kind]
    sort_order = _first(query, "sortOrder") or "ascending"
    ascending = (sort_order == "ascending" if kind == "users"
                 else sort_order.lower() == "ascending")
    try:
        chosen = items
        if sort_by:
            column = table.column(sort_by)
            if column not in table.sortable:
                raise FilterError("Invalid sort field: " + sort_by.lower())
        if filter_text.strip():
            node = parse(filter_text)
            chosen = [record for record in items if _matches(node, record, table)]
        if sort_by:
            present = [r for r in chosen if table.value(r, column) is not None]
            absent = [r for r in chosen if table.value(r, column) is None]
            present.sort(key=lambda r: _sort_key(table.value(r, column)),
                         reverse=not ascending)
            chosen = present + absent if ascending else absent + present
        return chosen
    except FilterError:
        if kind == "groups":
            escaped = _html_escaped(filter_text)
            raise _refusal(kind, f"Invalid filter expression: [{escaped}]") from None
        message = f"Invalid filter expression: [{filter_text}]"
        if sort_by.strip():
            message += f" [{sort_by}]"
        raise _refusal(kind, _html_escaped(message) if kind == "users" else message) from None


def _sort_key(value):
    if isinstance(value, bool):
        return (0, int(value), "")
    if isinstance(value, (int, float)):
        return (0, value, "")
    return (1, 0, str(value))


# --- Attributes -----------------------------------------------------------------

_PATH = re.compile(r"^[^.\[\]\s*]+(?:\[\*\])?(?:\.[^.\[\]\s*]+(?:\[\*\])?)*$")
# How the server rewrites a user attribute before reading it (every
# occurrence, so "name.givenName" becomes a path no user has).
_USER_REWRITES = ((re.compile(r"^emails\."), "emails[*]."), (re.compile("familyName"),
                  "name.familyName"), (re.compile("givenName"), "name.givenName"))


def projected(resources: list, query: dict, kind: str) -> list:
    """The page's records cut to the query's attributes, or as they are when
    it names none; the endpoint's 400 for an attribute it cannot read."""
    text = _first(query, "attributes")
    if not text:
        return resources
    # Users take the names as a set, the others split them; both keep order.
    names = list(dict.fromkeys(text.split(",")))
    paths = {}
    for name in names:
        path = name
        if kind == "users":
            for pattern, replacement in _USER_REWRITES:
                path = pattern.sub(replacement, path)
        if not _PATH.match(path):
            if kind == "clients":
                raise _refusal(kind, f"Invalid attributes: [{text}]")
            raise scim_error(400, "scim", f"Invalid attributes: [{text}]")
        paths[name] = path
    return [{name: _read_path(record, path) for name, path in paths.items()}
            for record in resources]


def _read_path(record, path: str):
    """The value at a JSON path ("a.b", "a[*].b"); null when it is not there."""
    values, spread = [record], False
    for step in path.split("."):
        every = step.endswith("[*]")
        key = step[:-3] if every else step
        found = []
        for value in values:
            if isinstance(value, dict) and key in value:
                found.append(value[key])
            elif not spread:
                return None
        if every:
            if not all(isinstance(v, list) for v in found):
                return None
            found = [item for v in found for item in v]
            spread = True
        values = found
    if spread:
        return values
    return values[0] if values else None


# --- A list's answer -------------------------------------------------------------

_SCHEMAS = {"users": "urn:scim:schemas:core:1.0", "groups": "urn:scim:schemas:core:1.0",
            "clients": "http://cloudfoundry.org/schema/scim/oauth-clients-1.0"}


def listed(records: list, query: dict, kind: str, max_count: int) -> dict:
    """What GET on the list `kind` answers: the records the query selects,
    in its order, one page of them (uaa_records.page), each cut to the
    query's attributes."""
    chosen = selected(records, query, kind)
    answer = uaa_records.page(chosen, query, _SCHEMAS[kind], kind, max_count)
    answer["resources"] = projected(answer["resources"], query, kind)
    return answer
