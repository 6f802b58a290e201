"""A small Cloud Controller (API v2) over a JSON world file, for the fake `cf`.

The world file holds the platform's state; `cf curl` calls are answered from
it the way the Cloud Controller answers them, and the requests that create or
delete something change it (and are appended to its "events").

World file (every member optional; `normalize` fills GUIDs and turns name
references into GUID references, so tests may write names only):

    {
      "orgs":     [{"name": "org1"}],
      "spaces":   [{"name": "dev", "org": "org1"}],
      "stacks":   [{"name": "cflinuxfs4"}],
      "services": [{"label": "zorvit-uaa", "orgs": ["org1"], "bindable": true}],
      "plans":    [{"name": "Free", "service": "zorvit-uaa"}],
      "service_instances": [{"name": "my-uaa", "space": "dev", "plan": "Free",
                             "service": "zorvit-uaa", "credentials": {...}}],
      "apps":     [{"name": "app1", "space": "dev"}],
      "bindings": [],
      "failures": {"/v2/stacks": {"exit": 1}},
      "page_size": 50,
      "hangs":    {"/v2/service_bindings": {"method": "POST", "mark": "/tmp/x"}},
      "users":    {"admin": "secret"},
      "events":   []
    }

A service without "orgs" is offered to every org. Lists are answered a page
at a time as the real one does, "page_size" resources a page (default 1000,
so that only tests that ask for paging see it) unless the request asks for
"results-per-page". A plan's "credentials" are those of every instance created
of it (as its broker would give them). An instance whose
"credentials" is null gives bindings without a "credentials" member, and one
with a "bind_error" text refuses bindings with that broker error. A "failures" entry, keyed by
the path with its query (or without it, or a prefix of it ending in "*"), replaces the answer: "stdout" (a text,
or any JSON value which is printed as JSON), "stderr", "exit" (default 1 when
there is no "stdout", else 0) and optionally "method" to match only that one;
"stdout_file" instead of "stdout" names a file whose bytes are printed as
they stand (bytes that are not UTF-8, bodies of many megabytes).
"""
import json
import os
import re
import tempfile
import urllib.parse
import uuid

KINDS = ("orgs", "spaces", "stacks", "services", "plans", "service_instances", "apps", "bindings")
_GUID_NAMESPACE = uuid.UUID("6f1c1f60-0b7e-4d2c-9a53-2f6a8d2b9c11")
_TIMESTAMP = "2026-01-01T00:00:00Z"


def guid_for(kind: str, *names: str) -> str:
    """The GUID `normalize` gives an entity that has none: stable across runs."""
    return str(uuid.uuid5(_GUID_NAMESPACE, "/".join((kind,) + names)))


# ---------------------------------------------------------------------------
# The world file


def load(path):
    if not path or not os.path.exists(path):
        return normalize({})
    with open(path, encoding="utf-8") as f:
        return normalize(json.load(f))


def save(path, world):
    directory = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(dir=directory, prefix=".world-")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(world, f, indent=2)
        f.write("\n")
    os.replace(temp, path)


def _find(items, guid=None, **fields):
    for item in items:
        if guid is not None and item.get("guid") != guid:
            continue
        if all(item.get(k) == v for k, v in fields.items()):
            return item
    return None


def normalize(world):
    """Fills missing GUIDs and resolves the name references of `world` in place."""
    for kind in KINDS:
        world.setdefault(kind, [])
    world.setdefault("failures", {})
    world.setdefault("events", [])
    for org in world["orgs"]:
        org.setdefault("guid", guid_for("org", org["name"]))
    for space in world["spaces"]:
        if "organization_guid" not in space:
            org = _org(world, space.get("org"))
            space["organization_guid"] = org["guid"]
        space.setdefault("guid", guid_for("space", space["organization_guid"], space["name"]))
    for stack in world["stacks"]:
        stack.setdefault("guid", guid_for("stack", stack["name"]))
        stack.setdefault("description", f"The {stack['name']} stack")
    for service in world["services"]:
        service.setdefault("guid", guid_for("service", service["label"]))
        service.setdefault("bindable", True)
        service.setdefault("description", f"The {service['label']} service")
        if "orgs" in service and "org_guids" not in service:
            service["org_guids"] = [_org(world, name)["guid"] for name in service["orgs"]]
    for plan in world["plans"]:
        if "service_guid" not in plan:
            plan["service_guid"] = _by_name(world, "services", plan["service"], key="label")["guid"]
        plan.setdefault("guid", guid_for("plan", plan["service_guid"], plan["name"]))
    for instance in world["service_instances"]:
        if "space_guid" not in instance:
            instance["space_guid"] = _space(world, instance.get("space"), instance.get("org"))["guid"]
        if "service_plan_guid" not in instance:
            instance["service_plan_guid"] = _plan(world, instance.get("plan"),
                                                  instance.get("service"))["guid"]
        instance.setdefault("guid", guid_for("service_instance", instance["space_guid"],
                                             instance["name"]))
        instance.setdefault("credentials", {})
    for app in world["apps"]:
        if "space_guid" not in app:
            app["space_guid"] = _space(world, app.get("space"), app.get("org"))["guid"]
        app.setdefault("guid", guid_for("app", app["space_guid"], app["name"]))
        app.setdefault("memory", 1024)
        app.setdefault("instances", 1)
        app.setdefault("state", "STOPPED")
    for binding in world["bindings"]:
        binding.setdefault("guid", str(uuid.uuid4()))
    return world


def _by_name(world, kind, name, key="name"):
    matches = [item for item in world[kind] if item.get(key) == name]
    if len(matches) != 1:
        raise ValueError(f"world: {kind} {name!r} matches {len(matches)} entries")
    return matches[0]


def _org(world, name):
    if name is None:
        if len(world["orgs"]) != 1:
            raise ValueError("world: name the org (there is not exactly one)")
        return world["orgs"][0]
    return _by_name(world, "orgs", name)


def _space(world, name, org_name=None):
    spaces = [s for s in world["spaces"] if s["name"] == name]
    if org_name is not None:
        org_guid = _org(world, org_name)["guid"]
        spaces = [s for s in spaces if s["organization_guid"] == org_guid]
    if len(spaces) != 1:
        raise ValueError(f"world: space {name!r} matches {len(spaces)} entries")
    return spaces[0]


def _plan(world, name, label=None):
    plans = [p for p in world["plans"] if p["name"] == name]
    if label is not None:
        service_guid = _by_name(world, "services", label, key="label")["guid"]
        plans = [p for p in plans if p["service_guid"] == service_guid]
    if len(plans) != 1:
        raise ValueError(f"world: plan {name!r} matches {len(plans)} entries")
    return plans[0]


# ---------------------------------------------------------------------------
# Resources as the Cloud Controller shows them


def _metadata(collection, guid):
    return {"guid": guid, "url": f"/v2/{collection}/{guid}", "created_at": _TIMESTAMP,
            "updated_at": None}


def _org_resource(world, org):
    g = org["guid"]
    return {"metadata": _metadata("organizations", g), "entity": {
        "name": org["name"], "billing_enabled": False, "status": "active",
        "spaces_url": f"/v2/organizations/{g}/spaces",
        "services_url": f"/v2/organizations/{g}/services"}}


def _space_resource(world, space):
    g = space["guid"]
    return {"metadata": _metadata("spaces", g), "entity": {
        "name": space["name"], "organization_guid": space["organization_guid"],
        "organization_url": f"/v2/organizations/{space['organization_guid']}",
        "apps_url": f"/v2/spaces/{g}/apps",
        "service_instances_url": f"/v2/spaces/{g}/service_instances"}}


def _stack_resource(world, stack):
    return {"metadata": _metadata("stacks", stack["guid"]), "entity": {
        "name": stack["name"], "description": stack["description"]}}


def _service_resource(world, service):
    g = service["guid"]
    return {"metadata": _metadata("services", g), "entity": {
        "label": service["label"], "provider": None, "url": None,
        "description": service["description"], "active": True,
        "bindable": service["bindable"], "unique_id": g,
        "service_plans_url": f"/v2/services/{g}/service_plans"}}


def _plan_resource(world, plan):
    g = plan["guid"]
    return {"metadata": _metadata("service_plans", g), "entity": {
        "name": plan["name"], "free": plan.get("free", True),
        "description": plan.get("description", f"The {plan['name']} plan"),
        "service_guid": plan["service_guid"], "public": True, "active": True,
        "service_url": f"/v2/services/{plan['service_guid']}",
        "service_instances_url": f"/v2/service_plans/{g}/service_instances"}}


def _instance_resource(world, instance):
    g = instance["guid"]
    return {"metadata": _metadata("service_instances", g), "entity": {
        "name": instance["name"], "credentials": {},
        "service_plan_guid": instance["service_plan_guid"],
        "space_guid": instance["space_guid"], "type": "managed_service_instance",
        "tags": [], "last_operation": {"type": "create", "state": "succeeded"},
        "space_url": f"/v2/spaces/{instance['space_guid']}",
        "service_plan_url": f"/v2/service_plans/{instance['service_plan_guid']}",
        "service_bindings_url": f"/v2/service_instances/{g}/service_bindings"}}


def _app_resource(world, app):
    g = app["guid"]
    return {"metadata": _metadata("apps", g), "entity": {
        "name": app["name"], "space_guid": app["space_guid"], "memory": app["memory"],
        "instances": app["instances"], "state": app["state"],
        "space_url": f"/v2/spaces/{app['space_guid']}",
        "service_bindings_url": f"/v2/apps/{g}/service_bindings"}}


def _binding_resource(world, binding):
    g = binding["guid"]
    entity = {"app_guid": binding["app_guid"],
              "service_instance_guid": binding["service_instance_guid"],
              "credentials": binding.get("credentials"), "binding_options": {},
              "app_url": f"/v2/apps/{binding['app_guid']}",
              "service_instance_url": f"/v2/service_instances/{binding['service_instance_guid']}"}
    if entity["credentials"] is None:
        # A broker that gives no credentials: the member is missing altogether.
        del entity["credentials"]
    return {"metadata": _metadata("service_bindings", g), "entity": entity}


# Collection path segment -> (world kind, resource maker).
COLLECTIONS = {
    "organizations": ("orgs", _org_resource),
    "spaces": ("spaces", _space_resource),
    "stacks": ("stacks", _stack_resource),
    "services": ("services", _service_resource),
    "service_plans": ("plans", _plan_resource),
    "service_instances": ("service_instances", _instance_resource),
    "apps": ("apps", _app_resource),
    "service_bindings": ("bindings", _binding_resource),
}

# Child collections: (parent collection, child) -> (child collection, test of parent and item).
CHILDREN = {
    ("organizations", "spaces"): ("spaces", lambda w, p, i: i["organization_guid"] == p["guid"]),
    ("organizations", "services"): (
        "services", lambda w, p, i: "org_guids" not in i or p["guid"] in i["org_guids"]),
    ("spaces", "apps"): ("apps", lambda w, p, i: i["space_guid"] == p["guid"]),
    ("spaces", "service_instances"): (
        "service_instances", lambda w, p, i: i["space_guid"] == p["guid"]),
    ("services", "service_plans"): ("service_plans", lambda w, p, i: i["service_guid"] == p["guid"]),
    ("service_plans", "service_instances"): (
        "service_instances", lambda w, p, i: i["service_plan_guid"] == p["guid"]),
    ("service_instances", "service_bindings"): (
        "service_bindings", lambda w, p, i: i["service_instance_guid"] == p["guid"]),
    ("apps", "service_bindings"): ("service_bindings", lambda w, p, i: i["app_guid"] == p["guid"]),
}


# ---------------------------------------------------------------------------
# Requests


class Answer:
    """What `cf curl` prints and its exit status."""

    def __init__(self, body=None, status=200, exit=0, stdout=None, stderr=""):
        self.body = body
        self.status = status
        self.exit = exit
        self.stdout = stdout
        self.stderr = stderr

    def text(self):
        if self.stdout is not None:
            return self.stdout
        if self.body is None:
            return ""
        return json.dumps(self.body, indent=3) + "\n"


def error(status, code, error_code, description):
    return Answer({"description": description, "error_code": error_code, "code": code}, status)


def not_found():
    return error(404, 10000, "CF-NotFound", "Unknown request")


def _entity_not_found(collection, guid):
    names = {"organizations": ("OrganizationNotFound", 30003, "organization"),
             "spaces": ("SpaceNotFound", 40004, "app space"),
             "stacks": ("StackNotFound", 250003, "stack"),
             "services": ("ServiceNotFound", 120003, "service"),
             "service_plans": ("ServicePlanNotFound", 110003, "service plan"),
             "service_instances": ("ServiceInstanceNotFound", 60004, "service instance"),
             "apps": ("AppNotFound", 100004, "app"),
             "service_bindings": ("ServiceBindingNotFound", 90004, "service binding")}
    name, code, what = names[collection]
    return error(404, code, f"CF-{name}", f"The {what} could not be found: {guid}")


def _filters(query):
    """The "q" filters of a query: (field, operator, values)."""
    filters = []
    for q in query.get("q", []):
        for clause in q.split(";"):
            match = re.fullmatch(r"([a-z_]+)( IN |:|>=|<=|>|<)(.*)", clause)
            if not match:
                return None
            field, op, value = match.groups()
            values = value.split(",") if op == " IN " else [value]
            filters.append((field, op.strip(), values))
    return filters


def _matches(entity, filters):
    for field, op, values in filters:
        have = entity.get(field)
        if op in (":", "IN"):
            if str(have) not in values and have not in values:
                return False
        else:
            try:
                left, right = float(have), float(values[0])
            except (TypeError, ValueError):
                left, right = str(have), values[0]
            ok = {">=": left >= right, "<=": left <= right, ">": left > right, "<": left < right}[op]
            if not ok:
                return False
    return True


def _list(path, query, resources, page_size=1000):
    filters = _filters(query)
    if filters is None:
        return error(400, 10005, "CF-BadQueryParameter",
                     f"The query parameter is invalid: {query.get('q')}")
    for field, _, _ in filters:
        if resources and field not in resources[0]["entity"]:
            return error(400, 10005, "CF-BadQueryParameter",
                         f"The query parameter is invalid: {field} is not a valid field")
    chosen = [r for r in resources if _matches(r["entity"], filters)]
    try:
        per_page = int(query.get("results-per-page", [str(page_size)])[0])
        page = int(query.get("page", ["1"])[0])
    except ValueError:
        return error(400, 10005, "CF-BadQueryParameter", "The query parameter is invalid")
    # The real limit is 100 a page; the fake's own larger default must still
    # page through its next_url.
    limit = max(100, page_size)
    if per_page < 1 or (per_page > limit and "results-per-page" in query) or page < 1:
        return error(400, 10005, "CF-BadQueryParameter", "The query parameter is invalid")
    total_pages = max(1, -(-len(chosen) // per_page))

    def page_url(number):
        keep = [(k, v) for k, vs in query.items() if k not in ("page", "results-per-page")
                for v in vs]
        keep += [("order-direction", "asc")] if "order-direction" not in query else []
        keep += [("page", str(number)), ("results-per-page", str(per_page))]
        return f"{path}?{urllib.parse.urlencode(keep)}"

    return Answer({
        "total_results": len(chosen),
        "total_pages": total_pages,
        "prev_url": page_url(page - 1) if page > 1 else None,
        "next_url": page_url(page + 1) if page < total_pages else None,
        "resources": chosen[(page - 1) * per_page:page * per_page],
    })


def _event(world, action, kind, item, **extra):
    world["events"].append({"action": action, "kind": kind, "guid": item["guid"],
                            "name": item.get("name"), **extra})


def _parse_body(body):
    try:
        value = json.loads(body if body else "{}")
    except ValueError as e:
        return None, error(400, 1001, "CF-MessageParseError",
                           f"Request invalid due to parse error: {e}")
    if not isinstance(value, dict):
        return None, error(400, 1001, "CF-MessageParseError",
                           "Request invalid due to parse error: not a JSON object")
    return value, None


def _missing(field):
    return error(400, 1001, "CF-MessageParseError",
                 f"Request invalid due to parse error: Field: {field}, Error: Missing field {field}")


def _create_app(world, body):
    request, problem = _parse_body(body)
    if problem:
        return problem
    for field in ("name", "space_guid"):
        if not request.get(field):
            return _missing(field)
    if not _find(world["spaces"], guid=request["space_guid"]):
        return error(400, 1002, "CF-InvalidRelation",
                     f"Could not find VCAP::CloudController::Space with guid: {request['space_guid']}")
    if _find(world["apps"], name=request["name"], space_guid=request["space_guid"]):
        return error(400, 100002, "CF-AppNameTaken",
                     f"The app name is taken: {request['name']}")
    app = {"name": request["name"], "space_guid": request["space_guid"],
           "guid": str(uuid.uuid4()), "memory": request.get("memory", 1024),
           "instances": request.get("instances", 1), "state": "STOPPED"}
    world["apps"].append(app)
    _event(world, "create", "apps", app)
    return Answer(_app_resource(world, app), 201)


def _create_binding(world, body):
    request, problem = _parse_body(body)
    if problem:
        return problem
    for field in ("service_instance_guid", "app_guid"):
        if not request.get(field):
            return _missing(field)
    instance = _find(world["service_instances"], guid=request["service_instance_guid"])
    app = _find(world["apps"], guid=request["app_guid"])
    if not instance:
        return _entity_not_found("service_instances", request["service_instance_guid"])
    if not app:
        return _entity_not_found("apps", request["app_guid"])
    if instance["space_guid"] != app["space_guid"]:
        return error(400, 90003, "CF-SpaceMismatch",
                     "VCAP::CloudController::App and the service instance are not in the same space")
    plan = _find(world["plans"], guid=instance["service_plan_guid"])
    service = _find(world["services"], guid=plan["service_guid"]) if plan else None
    if service and not service["bindable"]:
        return error(400, 90005, "CF-UnbindableService",
                     "The service instance doesn't support binding.")
    if instance.get("bind_error"):
        return error(502, 10001, "CF-ServiceBrokerBadResponse", instance["bind_error"])
    binding = {"guid": str(uuid.uuid4()), "app_guid": app["guid"],
               "service_instance_guid": instance["guid"],
               "credentials": instance.get("credentials")}
    world["bindings"].append(binding)
    _event(world, "create", "bindings", binding, app_guid=app["guid"],
           service_instance_guid=instance["guid"])
    return Answer(_binding_resource(world, binding), 201)


def _create_instance(world, body):
    request, problem = _parse_body(body)
    if problem:
        return problem
    for field in ("name", "space_guid", "service_plan_guid"):
        if not request.get(field):
            return _missing(field)
    if not _find(world["spaces"], guid=request["space_guid"]):
        return error(400, 1002, "CF-InvalidRelation",
                     f"Could not find VCAP::CloudController::Space with guid: {request['space_guid']}")
    plan = _find(world["plans"], guid=request["service_plan_guid"])
    if not plan:
        return error(400, 1002, "CF-InvalidRelation",
                     f"Could not find VCAP::CloudController::ServicePlan with guid: {request['service_plan_guid']}")
    if _find(world["service_instances"], name=request["name"], space_guid=request["space_guid"]):
        return error(400, 60002, "CF-ServiceInstanceNameTaken",
                     f"The service instance name is taken: {request['name']}")
    instance = {"name": request["name"], "space_guid": request["space_guid"],
                "service_plan_guid": plan["guid"], "guid": str(uuid.uuid4()),
                "parameters": request.get("parameters"),
                "credentials": json.loads(json.dumps(plan.get("credentials", {})))}
    world["service_instances"].append(instance)
    _event(world, "create", "service_instances", instance, parameters=request.get("parameters"),
           body=body)
    return Answer(_instance_resource(world, instance), 201)


CREATORS = {"apps": _create_app, "service_bindings": _create_binding,
            "service_instances": _create_instance}


def handle(world, method, path, body):
    """Answers one request; changes `world` for creations and deletions."""
    split = urllib.parse.urlsplit(path)
    query = urllib.parse.parse_qs(split.query, keep_blank_values=True)
    parts = [urllib.parse.unquote(p) for p in split.path.split("/") if p]
    if len(parts) < 2 or parts[0] != "v2" or parts[1] not in COLLECTIONS:
        return not_found()
    collection = parts[1]
    kind, make = COLLECTIONS[collection]
    if len(parts) == 2:
        if method == "GET":
            return _list(split.path, query, [make(world, i) for i in world[kind]],
                         world.get("page_size", 1000))
        if method == "POST" and collection in CREATORS:
            return CREATORS[collection](world, body)
        return not_found()
    item = _find(world[kind], guid=parts[2])
    if item is None:
        return _entity_not_found(collection, parts[2])
    if len(parts) == 3:
        if method == "GET":
            return Answer(make(world, item))
        if method == "DELETE" and kind in ("apps", "bindings", "service_instances"):
            if kind == "apps":
                # As the real one, deleting an app deletes its service bindings.
                for binding in [b for b in world["bindings"] if b["app_guid"] == item["guid"]]:
                    world["bindings"].remove(binding)
                    _event(world, "delete", "bindings", binding)
            world[kind].remove(item)
            _event(world, "delete", kind, item)
            return Answer(None, 204)
        return not_found()
    if len(parts) == 4 and method == "GET" and (collection, parts[3]) in CHILDREN:
        child, belongs = CHILDREN[(collection, parts[3])]
        child_kind, child_make = COLLECTIONS[child]
        children = [child_make(world, i) for i in world[child_kind] if belongs(world, item, i)]
        return _list(split.path, query, children, world.get("page_size", 1000))
    return not_found()


def _planned(plans, method, path):
    """The plan keyed by the path with its query, or without it, or by a
    prefix of it ending in "*", that applies to `method`; None when none."""
    plain = urllib.parse.urlsplit(path).path
    keys = [path, plain] + sorted((k for k in plans if k.endswith("*") and
                                   plain.startswith(k[:-1])), key=len, reverse=True)
    for key in keys:
        plan = plans.get(key)
        if plan is not None and plan.get("method", method) == method:
            return plan
    return None


def planned_hang(world, method, path):
    """The "hangs" entry for this request, or None. Keyed like "failures";
    {"method": "POST", "when": "before" | "after", "mark": FILE, "seconds": N}:
    the request stands still before it takes effect or after (the change is
    made but no answer comes), once it has appended its pid to FILE."""
    return _planned(world.get("hangs", {}), method, path)


def injected(world, method, path):
    """The failure planned for this request, as an Answer, or None."""
    plan = _planned(world.get("failures", {}), method, path)
    if plan is None:
        return None
    stdout = plan.get("stdout")
    if stdout is not None and not isinstance(stdout, str):
        stdout = json.dumps(stdout) + "\n"
    if plan.get("stdout_file"):
        with open(plan["stdout_file"], "rb") as f:
            stdout = f.read()
    exit_status = plan.get("exit", 0 if stdout is not None else 1)
    return Answer(stdout=stdout or "", exit=exit_status,
                  stderr=plan.get("stderr", "FAILED\nServer error\n" if exit_status else ""))
