"""The fake UAA's client registrations under /oauth/clients: the list and
its writes, one client's reads and writes (PUT merges, by uaa_records'
rules) and its secret's change (uaa_client_secrets.py). Every function
answers (status, body) for a caller whose token the routes have checked,
under the fake's lock; secrets never leave the server."""
import scim_filter
import uaa_client_secrets
import uaa_records
from uaa_http import NOT_ALLOWED, Request, error, json_object

def public(client: dict) -> dict:
    """The client as the server shows it: without its secret, with the time
    of its last change."""
    shown = {k: v for k, v in client.items() if k != "client_secret"}
    shown.setdefault("lastModified", 1700000000000)
    return shown


def clients(fake, request: Request, query: dict):
    """GET or POST /oauth/clients."""
    stored = fake.clients
    if request.method == "GET":
        # Sorted by client_id unless asked otherwise.
        return 200, scim_filter.listed([public(c) for c in stored.values()], query, "clients",
                                       fake.max_count)
    if request.method == "POST":
        body = json_object(request)
        if body is None or not body.get("client_id"):
            return error(400, "invalid_client", "A client id is required")
        if body["client_id"] in stored:
            return 409, {"error": "invalid_client",
                         "error_description": f"Client already exists: {body['client_id']}"}
        client = {"scope": ["uaa.none"], "resource_ids": ["none"],
                  "authorized_grant_types": [], "authorities": ["uaa.none"]}
        client.update(body)
        stored[client["client_id"]] = client
        return 201, public(client)
    return NOT_ALLOWED


def client(fake, request: Request, client_id: str):
    """GET, PUT or DELETE /oauth/clients/ID."""
    stored = fake.clients
    if client_id not in stored:
        return 404, None  # the server says nothing more about a client it does not hold
    if request.method == "GET":
        return 200, public(stored[client_id])
    if request.method == "PUT":
        body = json_object(request)
        if body is None:
            return 400, {"error": "invalid_client", "error_description": "Invalid client body"}
        if body.get("client_id") != client_id:
            return error(400, "invalid_client",
                         f"The client id ({body.get('client_id')}) does not match the URL "
                         f"({client_id})")
        merged = uaa_records.merged_client(stored[client_id], body)
        stored[client_id] = merged
        return 200, public(merged)
    if request.method == "DELETE":
        return 200, public(stored.pop(client_id))
    return NOT_ALLOWED


def secret(fake, request: Request, client_id: str, caller: dict):
    """PUT /oauth/clients/ID/secret by the token `caller` (its claims)."""
    refusal = uaa_client_secrets.scope_refusal(caller)
    if refusal:
        return refusal
    found = fake.clients.get(client_id)
    if found is None:
        return 404, None
    if request.method != "PUT":
        return NOT_ALLOWED
    body = json_object(request)
    if body is not None and body.get("clientId") != client_id:
        return error(400, "invalid_client", "The client ID in the body must be the path's")
    return uaa_client_secrets.change(found, body, caller)
