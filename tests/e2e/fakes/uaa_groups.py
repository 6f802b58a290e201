"""The fake UAA's SCIM groups under /Groups and their members: the list
and its writes, one group's reads and deletion, and a group's members
added and removed. Every function answers (status, body) for a caller
whose token the routes have checked, under the fake's lock. (The outside
groups mapped to groups live in uaa_group_mappings.py.)"""
import uuid
from typing import Optional

import scim_filter
import uaa_records
from uaa_http import NOT_ALLOWED, Request, error, json_object
from uaa_records import scim_error

_SCHEMAS = ["urn:scim:schemas:core:1.0"]


def new_group(body: dict) -> dict:
    """A group as the server stores a new one, without members."""
    now = uaa_records.timestamp()
    group = {"id": str(uuid.uuid4()),
             "meta": {"version": 0, "created": now, "lastModified": now},
             "displayName": body["displayName"], "zoneId": "uaa"}
    if "description" in body:
        group["description"] = body["description"]
    group.update({"members": [], "schemas": list(_SCHEMAS)})
    return group


def user_member(user_id: str) -> dict:
    """A user's membership as the server stores it."""
    return {"origin": "uaa", "type": "USER", "value": user_id}


def groups(fake, request: Request, query: dict):
    """GET or POST /Groups."""
    stored = fake.groups
    if request.method == "GET":
        return 200, scim_filter.listed(list(stored.values()), query, "groups", fake.max_count)
    if request.method == "POST":
        body = json_object(request)
        if body is None or not isinstance(body.get("displayName"), str) \
                or not body["displayName"]:
            return error(400, "invalid_scim_resource", "A group name must be provided.")
        if fake.group_named(body["displayName"]):
            return error(409, "scim_resource_already_exists",
                         f"A group with displayName: {body['displayName']} already exists.")
        group = new_group(body)
        stored[group["id"]] = group
        return 201, group
    return NOT_ALLOWED


def group(fake, request: Request, group_id: str):
    """GET or DELETE /Groups/ID."""
    found = fake.groups.get(group_id)
    if found is None:
        return _no_group(group_id)
    if request.method == "GET":
        return 200, found
    if request.method == "DELETE":
        return 200, fake.groups.pop(group_id)
    return NOT_ALLOWED


def members(fake, request: Request, group_id: str, member_id: Optional[str]):
    """GET or POST /Groups/ID/members, DELETE /Groups/ID/members/MEMBER_ID."""
    found = fake.groups.get(group_id)
    if found is None:
        return _no_group(group_id)
    held = found["members"]
    if member_id is None and request.method == "GET":
        return 200, held
    if member_id is None and request.method == "POST":
        body = json_object(request)
        if body is None or body.get("type") not in ("USER", "GROUP") \
                or not isinstance(body.get("value"), str):
            return error(400, "invalid_scim_resource", "Invalid group member")
        if body["type"] == "USER" and body["value"] not in fake.users:
            return error(404, "scim_resource_not_found", f"User {body['value']} does not exist")
        if any(m["value"] == body["value"] for m in held):
            raise scim_error(409, "member_already_exists",
                             f"{body['value']} is already part of the group: {group_id}")
        member = {"origin": body.get("origin", "uaa"), "type": body["type"],
                  "value": body["value"]}
        # Memberships live apart from the group: its version stays.
        held.append(member)
        return 201, member
    if member_id is not None and request.method == "DELETE":
        for member in held:
            if member["value"] == member_id:
                held.remove(member)
                return 200, member
        raise scim_error(404, "member_not_found",
                         f"Member {member_id} does not exist in group {group_id}")
    return NOT_ALLOWED


def _no_group(group_id: str):
    return error(404, "scim_resource_not_found", f"Group {group_id} does not exist")
