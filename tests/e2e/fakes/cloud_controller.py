"""A small Cloud Controller (API v3) over a JSON world file, for the fake `cf`.

The world file holds the platform's state; `cf curl` calls are answered from
it the way a current Cloud Foundry answers them, and the requests that create
or delete something change it (and are appended to its "events"). API v2 is
switched off as on cf-deployment v47 and later: the router answers every
/v2 path but /v2/info with its plain-text 404.

World file (every member optional; `normalize` fills GUIDs and turns name
references into GUID references, so tests may write names only):

    {
      "orgs":     [{"name": "org1"}],
      "spaces":   [{"name": "dev", "org": "org1"}],
      "stacks":   [{"name": "cflinuxfs4"}],
      "services": [{"label": "zorvit-uaa", "orgs": ["org1"], "bindable": true}],
      "plans":    [{"name": "Free", "service": "zorvit-uaa", "credentials": {...},
                    "provision_error": "no capacity"}],
      "service_instances": [{"name": "my-uaa", "space": "dev", "plan": "Free",
                             "service": "zorvit-uaa", "credentials": {...},
                             "bind_error": "not ready"},
                            {"name": "my-ups", "space": "dev", "type": "user-provided",
                             "credentials": {...}}],
      "apps":     [{"name": "app1", "space": "dev"}],
      "bindings": [],
      "failures": {"/v3/stacks": {"exit": 1}},
      "page_size": 2,
      "job_polls": 0,
      "hangs":    {"/v3/service_credential_bindings": {"method": "POST", "mark": "/tmp/x"}},
      "users":    {"admin": "secret"},
      "events":   [],
      "jobs":     []
    }

A service's "label" is its offering's name; a service without "orgs" is
offered to every org. A plan's "credentials" are those its broker gives every
instance created of it, and its "provision_error" is the description with
which its broker refuses to provision. An instance's "credentials" are those
its broker gives a binding (null: none, the binding's are {}); its
"bind_error" is the description with which its broker refuses to bind.

Lists are answered a page at a time: "per_page" a page (default 50, at most
5000) and, a fake-only cap so that tests can see several pages while the
client asks for 5000, at most "page_size". Lists keep the world's order.

Provisioning, managed bindings and their deletions, and app deletions answer
202 with a job: the change is made when the request is, and the job only
reports it. Each job answers "job_polls" polls PROCESSING (POLLING after the
first for a broker operation) before its final state; a new instance or
binding shows its create "in progress" until then. The world's "jobs" keeps
the jobs and their polls.

Served: GET of the lists and of one resource of /v3/organizations, spaces,
stacks, service_offerings, service_plans, service_instances, apps and
service_credential_bindings; POST of apps, service_instances (managed or
user-provided) and app bindings; DELETE of apps, service_instances and
bindings; /v3/service_credential_bindings/GUID/details,
/v3/service_instances/GUID/credentials, /v3/jobs/GUID and /v2/info.

A "failures" entry, keyed by the path with its query (or without it, or a
prefix of it ending in "*"), replaces the answer: "stdout" (a text, or any
JSON value which is printed as JSON), "stderr", "exit" (default 1 when there
is no "stdout", else 0) and optionally "method" to match only that one;
"stdout_file" instead of "stdout" names a file whose bytes are printed as
they stand (bytes that are not UTF-8, bodies of many megabytes).

A request the real Cloud Controller serves but this fake does not (a query
parameter it does not filter on, an endpoint it does not know) fails loudly
instead of being answered wrongly.
"""
import datetime
import json
import os
import re
import tempfile
import urllib.parse
import uuid

KINDS = ("orgs", "spaces", "stacks", "services", "plans", "service_instances", "apps", "bindings")
_GUID_NAMESPACE = uuid.UUID("6f1c1f60-0b7e-4d2c-9a53-2f6a8d2b9c11")
_TIMESTAMP = "2026-01-01T00:00:00Z"
DEFAULT_API = "https://api.example.com"
PER_PAGE_DEFAULT = 50
PER_PAGE_MAX = 5000


def guid_for(kind: str, *names: str) -> str:
    """The GUID `normalize` gives an entity that has none: stable across runs."""
    return str(uuid.uuid5(_GUID_NAMESPACE, "/".join((kind,) + names)))


def _now() -> str:
    return datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ")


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
    world.setdefault("jobs", [])
    for org in world["orgs"]:
        org.setdefault("guid", guid_for("org", org["name"]))
    for space in world["spaces"]:
        if "organization_guid" not in space:
            space["organization_guid"] = _org(world, space.get("org"))["guid"]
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
        instance.setdefault("type", "managed")
        if "space_guid" not in instance:
            space = _space(world, instance.get("space"), instance.get("org"))
            instance["space_guid"] = space["guid"]
        if instance["type"] == "managed" and "service_plan_guid" not in instance:
            instance["service_plan_guid"] = _plan(world, instance.get("plan"),
                                                  instance.get("service"))["guid"]
        instance.setdefault("guid", guid_for("service_instance", instance["space_guid"],
                                             instance["name"]))
        instance.setdefault("credentials", {})
        instance.setdefault("last_operation", _operation("create", "succeeded", at=_TIMESTAMP))
    for app in world["apps"]:
        if "space_guid" not in app:
            app["space_guid"] = _space(world, app.get("space"), app.get("org"))["guid"]
        app.setdefault("guid", guid_for("app", app["space_guid"], app["name"]))
        app.setdefault("memory", 1024)
        app.setdefault("instances", 1)
        app.setdefault("state", "STOPPED")
    for binding in world["bindings"]:
        binding.setdefault("guid", str(uuid.uuid4()))
        binding.setdefault("last_operation", _operation("create", "succeeded", at=_TIMESTAMP))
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


def _operation(kind, state, description=None, at=None):
    at = at or _now()
    return {"type": kind, "state": state, "description": description,
            "created_at": at, "updated_at": at}


def record_event(world, action, kind, item, **extra):
    world["events"].append({"action": action, "kind": kind, "guid": item["guid"],
                            "name": item.get("name"), **extra})


# ---------------------------------------------------------------------------
# Answers


class Answer:
    """One HTTP answer of the platform (status, headers, body), or, for a
    planned failure, what `cf curl` prints and its exit status instead."""

    def __init__(self, body=None, status=200, headers=None, compact=False, text=None,
                 exit=0, stdout=None, stderr=""):
        self.status = status
        self.headers = {"Content-Type": "application/json; charset=utf-8",
                        "X-Vcap-Request-Id": f"{uuid.uuid4()}::{uuid.uuid4()}",
                        **(headers or {})}
        self.body = body
        self.compact = compact
        self.raw_text = text
        self.exit = exit
        self.stdout = stdout
        self.stderr = stderr

    def text(self):
        """The response body as the server sends it."""
        if self.raw_text is not None:
            return self.raw_text
        if self.body is None:
            return ""
        if self.compact:
            return json.dumps(self.body, separators=(",", ":"))
        return json.dumps(self.body, indent=2)


def error(status, code, title, detail):
    return Answer({"errors": [{"detail": detail, "title": f"CF-{title}", "code": code}]}, status)


def not_found():
    return error(404, 10000, "NotFound", "Unknown request")


def resource_not_found(what):
    return error(404, 10010, "ResourceNotFound", f"{what} not found")


def bad_query(messages):
    return error(400, 10005, "BadQueryParameter",
                 "The query parameter is invalid: " + ", ".join(messages))


def unprocessable(messages):
    if isinstance(messages, str):
        messages = [messages]
    return error(422, 10008, "UnprocessableEntity", ", ".join(messages))


def not_simulated(method, path, why="not simulated by this fake"):
    return Answer(exit=1, stdout="",
                  stderr=f"fake cf: {method} {path}: {why}\n")


def router_not_found(api):
    host = urllib.parse.urlsplit(api).netloc
    answer = Answer(status=404, text=f"404 Not Found: Requested route ('{host}') does not exist.\n",
                    headers={"Content-Type": "text/plain; charset=utf-8",
                             "X-Cf-Routererror": "unknown_route",
                             "X-Content-Type-Options": "nosniff"})
    # The router answers before any Cloud Controller sees the request.
    del answer.headers["X-Vcap-Request-Id"]
    return answer


def v2_info(api):
    split = urllib.parse.urlsplit(api)
    domain = split.netloc.split(".", 1)[1] if "." in split.netloc else split.netloc
    return Answer({
        "name": "", "build": "", "support": "", "version": 0, "description": "",
        "authorization_endpoint": f"{split.scheme}://login.{domain}",
        "token_endpoint": f"{split.scheme}://uaa.{domain}",
        "min_cli_version": None, "min_recommended_cli_version": None,
        "app_ssh_endpoint": f"ssh.{domain}:2222",
        "app_ssh_host_key_fingerprint": "fa:ke:fi:ng:er:pr:in:t0",
        "app_ssh_oauth_client": "ssh-proxy",
        "doppler_logging_endpoint": f"wss://doppler.{domain}:443",
        "api_version": "2.260.0", "osbapi_version": "2.15",
        "routing_endpoint": f"{api}/routing",
    }, compact=True)


# ---------------------------------------------------------------------------
# Resources as the Cloud Controller shows them


class Urls:
    """Absolute links on the API the client targets."""

    def __init__(self, api):
        self.api = api.rstrip("/")

    def __call__(self, path, query=None):
        return {"href": self.api + path + (f"?{query}" if query else "")}


def _metadata():
    return {"labels": {}, "annotations": {}}


def _times(item):
    created = item.get("created_at", _TIMESTAMP)
    return {"created_at": created, "updated_at": item.get("updated_at", created)}


_QUOTA_GUID = guid_for("quota", "default")
_BROKER_GUID = guid_for("broker", "zorvit-brokers")


def _org_resource(world, url, org):
    g = org["guid"]
    return {"guid": g, **_times(org), "name": org["name"], "suspended": False,
            "relationships": {"quota": {"data": {"guid": _QUOTA_GUID}}},
            "metadata": _metadata(),
            "links": {"self": url(f"/v3/organizations/{g}"),
                      "domains": url(f"/v3/organizations/{g}/domains"),
                      "default_domain": url(f"/v3/organizations/{g}/domains/default"),
                      "quota": url(f"/v3/organization_quotas/{_QUOTA_GUID}")}}


def _space_resource(world, url, space):
    g = space["guid"]
    org = space["organization_guid"]
    return {"guid": g, **_times(space), "name": space["name"],
            "relationships": {"organization": {"data": {"guid": org}},
                              "quota": {"data": None}},
            "metadata": _metadata(),
            "links": {"self": url(f"/v3/spaces/{g}"),
                      "organization": url(f"/v3/organizations/{org}"),
                      "features": url(f"/v3/spaces/{g}/features"),
                      "apply_manifest": {**url(f"/v3/spaces/{g}/actions/apply_manifest"),
                                         "method": "POST"}}}


def _stack_resource(world, url, stack):
    g = stack["guid"]
    return {"guid": g, **_times(stack), "name": stack["name"],
            "description": stack["description"],
            "build_rootfs_image": stack["name"], "run_rootfs_image": stack["name"],
            "default": bool(stack.get("default", False)),
            "metadata": _metadata(), "links": {"self": url(f"/v3/stacks/{g}")}}


def _offering_resource(world, url, service):
    g = service["guid"]
    return {"guid": g, "name": service["label"], "description": service["description"],
            "available": True, "tags": service.get("tags", []), "requires": [],
            **_times(service), "shareable": False, "documentation_url": None,
            "broker_catalog": {"id": guid_for("catalog", service["label"]), "metadata": {},
                               "features": {"plan_updateable": False,
                                            "bindable": service["bindable"],
                                            "instances_retrievable": False,
                                            "bindings_retrievable": False,
                                            "allow_context_updates": False}},
            "relationships": {"service_broker": {"data": {"guid": _BROKER_GUID}}},
            "metadata": _metadata(),
            "links": {"self": url(f"/v3/service_offerings/{g}"),
                      "service_plans": url("/v3/service_plans", f"service_offering_guids={g}"),
                      "service_broker": url(f"/v3/service_brokers/{_BROKER_GUID}")}}


def _plan_bindable(world, plan):
    service = _find(world["services"], guid=plan["service_guid"])
    return plan.get("bindable", service["bindable"] if service else True)


def _plan_resource(world, url, plan):
    g = plan["guid"]
    service = _find(world["services"], guid=plan["service_guid"]) or {}
    return {"guid": g, "name": plan["name"],
            "description": plan.get("description", f"The {plan['name']} plan"),
            "visibility_type": "organization" if "org_guids" in service else "public",
            "available": True, "free": plan.get("free", True), "costs": [], **_times(plan),
            "maintenance_info": {},
            "broker_catalog": {"id": guid_for("catalog", plan["service_guid"], plan["name"]),
                               "metadata": {}, "maximum_polling_duration": None,
                               "features": {"plan_updateable": False,
                                            "bindable": _plan_bindable(world, plan)}},
            "schemas": {"service_instance": {"create": {"parameters": {}},
                                             "update": {"parameters": {}}},
                        "service_binding": {"create": {"parameters": {}}}},
            "relationships": {"service_offering": {"data": {"guid": plan["service_guid"]}}},
            "metadata": _metadata(),
            "links": {"self": url(f"/v3/service_plans/{g}"),
                      "service_offering": url(f"/v3/service_offerings/{plan['service_guid']}"),
                      "visibility": url(f"/v3/service_plans/{g}/visibility")}}


def _instance_resource(world, url, instance):
    g = instance["guid"]
    space = instance["space_guid"]
    resource = {"guid": g, **_times(instance), "name": instance["name"],
                "tags": instance.get("tags", []), "last_operation": instance["last_operation"]}
    links = {"self": url(f"/v3/service_instances/{g}"), "space": url(f"/v3/spaces/{space}")}
    relationships = {"space": {"data": {"guid": space}}}
    if instance["type"] == "managed":
        plan = instance["service_plan_guid"]
        resource.update(type="managed", maintenance_info={}, upgrade_available=False,
                        dashboard_url=instance.get("dashboard_url"))
        relationships["service_plan"] = {"data": {"guid": plan}}
        links.update(service_plan=url(f"/v3/service_plans/{plan}"),
                     parameters=url(f"/v3/service_instances/{g}/parameters"),
                     shared_spaces=url(f"/v3/service_instances/{g}/relationships/shared_spaces"))
    else:
        resource.update(type="user-provided",
                        syslog_drain_url=instance.get("syslog_drain_url"),
                        route_service_url=instance.get("route_service_url"))
        links["credentials"] = url(f"/v3/service_instances/{g}/credentials")
    links.update(
        service_credential_bindings=url("/v3/service_credential_bindings",
                                        f"service_instance_guids={g}"),
        service_route_bindings=url("/v3/service_route_bindings", f"service_instance_guids={g}"))
    resource.update(relationships=relationships, metadata=_metadata(), links=links)
    return resource


def _app_resource(world, url, app):
    g = app["guid"]
    stacks = world["stacks"]
    stack = app.get("stack") or (stacks[-1]["name"] if stacks else "cflinuxfs4")
    links = {"self": url(f"/v3/apps/{g}"),
             "environment_variables": url(f"/v3/apps/{g}/environment_variables"),
             "space": url(f"/v3/spaces/{app['space_guid']}"),
             "processes": url(f"/v3/apps/{g}/processes"),
             "packages": url(f"/v3/apps/{g}/packages"),
             "current_droplet": url(f"/v3/apps/{g}/droplets/current"),
             "droplets": url(f"/v3/apps/{g}/droplets"),
             "tasks": url(f"/v3/apps/{g}/tasks"),
             "start": {**url(f"/v3/apps/{g}/actions/start"), "method": "POST"},
             "stop": {**url(f"/v3/apps/{g}/actions/stop"), "method": "POST"},
             "revisions": url(f"/v3/apps/{g}/revisions"),
             "deployed_revisions": url(f"/v3/apps/{g}/revisions/deployed"),
             "features": url(f"/v3/apps/{g}/features")}
    return {"guid": g, **_times(app), "name": app["name"], "state": app["state"],
            "lifecycle": {"type": "buildpack", "data": {"buildpacks": [], "stack": stack}},
            "relationships": {"space": {"data": {"guid": app["space_guid"]}}},
            "metadata": _metadata(), "links": links}


def _binding_resource(world, url, binding):
    g = binding["guid"]
    instance_guid = binding["service_instance_guid"]
    instance = _find(world["service_instances"], guid=instance_guid)
    links = {"self": url(f"/v3/service_credential_bindings/{g}"),
             "details": url(f"/v3/service_credential_bindings/{g}/details"),
             "service_instance": url(f"/v3/service_instances/{instance_guid}")}
    if instance is None or instance["type"] == "managed":
        links["parameters"] = url(f"/v3/service_credential_bindings/{g}/parameters")
    links["app"] = url(f"/v3/apps/{binding['app_guid']}")
    return {"guid": g, **_times(binding), "name": binding.get("name"), "type": "app",
            "last_operation": binding["last_operation"], "metadata": _metadata(),
            "relationships": {"service_instance": {"data": {"guid": instance_guid}},
                              "app": {"data": {"guid": binding["app_guid"]}}},
            "links": links}


# ---------------------------------------------------------------------------
# Lists: query parameters, filters and pages


def _split_values(value):
    """A filter's values as the Cloud Controller splits them: on commas (and
    the blanks after them), each value percent-decoded once more."""
    if value == "":
        return [""]
    return [urllib.parse.unquote(v) for v in re.split(r",\s*", value)]


def _ruby_to_i(text):
    """The integer at the start of `text`, 0 when there is none (Ruby's to_i)."""
    match = re.match(r"\s*([+-]?\d+)", text or "")
    return int(match.group(1)) if match else 0


def _space_org(world, space_guid):
    space = _find(world["spaces"], guid=space_guid)
    return space["organization_guid"] if space else None


def _offering_visible_in(service, org_guids):
    return "org_guids" not in service or any(o in service["org_guids"] for o in org_guids)


def _plan_visible_in(world, plan, org_guids):
    service = _find(world["services"], guid=plan["service_guid"])
    return service is not None and _offering_visible_in(service, org_guids)


def _orgs_of_spaces(world, space_guids):
    return [_space_org(world, g) for g in space_guids]


def _names_of(world, kind, guid, key="name"):
    item = _find(world[kind], guid=guid)
    return item.get(key) if item else None


class ListSpec:
    """A collection: its world kind, how it shows a resource, the query
    parameters the real one accepts (in the order its error names them), the
    filters this fake applies and the orders it accepts."""

    BASE_PARAMETERS = ("page", "per_page", "order_by", "created_ats", "updated_ats", "guids")

    def __init__(self, kind, present, parameters, filters, single=(), order_by=("name",),
                 type_values=None, name_key="name"):
        self.kind = kind
        self.present = present
        self.parameters = self.BASE_PARAMETERS + parameters + ("label_selector",)
        self.filters = {"guids": lambda w, i, v: i["guid"] in v, **filters}
        self.single = set(single)
        self.order_by = ("created_at", "updated_at") + order_by
        self.type_values = type_values
        self.name_key = name_key


def _names(key="name"):
    return lambda w, i, v: i.get(key) in v


LISTS = {
    "organizations": ListSpec(
        "orgs", _org_resource, ("names", "isolation_segment_guid"),
        {"names": _names()}),
    "spaces": ListSpec(
        "spaces", _space_resource, ("names", "organization_guids", "include"),
        {"names": _names(),
         "organization_guids": lambda w, i, v: i["organization_guid"] in v}),
    "stacks": ListSpec(
        "stacks", _stack_resource, ("names", "default"), {"names": _names()}),
    "service_offerings": ListSpec(
        "services", _offering_resource,
        ("available", "fields", "broker_catalog_ids", "service_broker_guids",
         "service_broker_names", "names", "space_guids", "organization_guids"),
        {"names": _names("label"),
         "organization_guids": lambda w, i, v: _offering_visible_in(i, v),
         "space_guids": lambda w, i, v: _offering_visible_in(i, _orgs_of_spaces(w, v))},
        name_key="label"),
    "service_plans": ListSpec(
        "plans", _plan_resource,
        ("available", "fields", "broker_catalog_ids", "names", "organization_guids",
         "service_broker_guids", "service_broker_names", "service_instance_guids",
         "service_offering_guids", "service_offering_names", "space_guids", "include"),
        {"names": _names(),
         "organization_guids": lambda w, i, v: _plan_visible_in(w, i, v),
         "space_guids": lambda w, i, v: _plan_visible_in(w, i, _orgs_of_spaces(w, v)),
         "service_offering_guids": lambda w, i, v: i["service_guid"] in v,
         "service_offering_names":
             lambda w, i, v: _names_of(w, "services", i["service_guid"], "label") in v,
         "service_instance_guids": lambda w, i, v: any(
             s.get("service_plan_guid") == i["guid"] for s in w["service_instances"]
             if s["guid"] in v)}),
    "service_instances": ListSpec(
        "service_instances", _instance_resource,
        ("type", "fields", "names", "space_guids", "organization_guids", "service_plan_guids",
         "service_plan_names"),
        {"names": _names(),
         "space_guids": lambda w, i, v: i["space_guid"] in v,
         "organization_guids": lambda w, i, v: _space_org(w, i["space_guid"]) in v,
         "service_plan_guids": lambda w, i, v: i.get("service_plan_guid") in v,
         "service_plan_names":
             lambda w, i, v: _names_of(w, "plans", i.get("service_plan_guid")) in v,
         "type": lambda w, i, v: i["type"] == v},
        single=("type",), type_values=("managed", "user-provided")),
    "apps": ListSpec(
        "apps", _app_resource,
        ("names", "organization_guids", "space_guids", "stacks", "include", "lifecycle_type"),
        {"names": _names(),
         "space_guids": lambda w, i, v: i["space_guid"] in v,
         "organization_guids": lambda w, i, v: _space_org(w, i["space_guid"]) in v},
        order_by=("name", "state")),
    "service_credential_bindings": ListSpec(
        "bindings", _binding_resource,
        ("names", "service_instance_guids", "service_instance_names", "service_plan_names",
         "service_plan_guids", "service_offering_names", "service_offering_guids", "app_guids",
         "app_names", "include", "type"),
        {"names": _names(),
         "app_guids": lambda w, i, v: i["app_guid"] in v,
         "app_names": lambda w, i, v: _names_of(w, "apps", i["app_guid"]) in v,
         "service_instance_guids": lambda w, i, v: i["service_instance_guid"] in v,
         "service_instance_names":
             lambda w, i, v: _names_of(w, "service_instances", i["service_instance_guid"]) in v,
         "type": lambda w, i, v: v == "app"},
        single=("type",), type_values=("app", "key")),
}


def _query(split_query):
    """The query parameters in the order first given, the last value of each."""
    params = {}
    for key, value in urllib.parse.parse_qsl(split_query, keep_blank_values=True):
        params[key] = value
    return params


def _list_problems(spec, params):
    """The reasons the Cloud Controller gives for refusing a list's query, in
    the order it gives them."""
    problems = []
    if "page" in params and _ruby_to_i(params["page"]) <= 0:
        problems.append("Page must be a positive integer")
    if "per_page" in params:
        per_page = _ruby_to_i(params["per_page"])
        if per_page <= 0:
            problems.append("Per page must be a positive integer")
        elif per_page > PER_PAGE_MAX:
            problems.append(f"Per page must be between 1 and {PER_PAGE_MAX}")
    order = params.get("order_by")
    if order and not re.fullmatch(r"[+-]?(%s)" % "|".join(spec.order_by), order):
        problems.append("Order by can only be: " + ", ".join(f"'{v}'" for v in spec.order_by))
    unknown = [k for k in params if k not in spec.parameters]
    if unknown:
        problems.append("Unknown query parameter(s): '" + "', '".join(unknown)
                        + "'. Valid parameters are: '" + "', '".join(spec.parameters) + "'")
    if "type" in params and spec.type_values and params["type"] not in spec.type_values:
        problems.append("Type must be one of " + ", ".join(f"'{v}'" for v in spec.type_values))
    return problems


def _list(world, url, method, path, collection, params):
    spec = LISTS[collection]
    problems = _list_problems(spec, params)
    if problems:
        return bad_query(problems)
    filters = {}
    for key, value in params.items():
        if key in ("page", "per_page", "order_by"):
            continue
        if key not in spec.filters:
            return not_simulated(method, path, f"the query parameter {key!r} is not simulated")
        filters[key] = value if key in spec.single else _split_values(value)

    chosen = list(world[spec.kind])
    for key, values in filters.items():
        chosen = [i for i in chosen if spec.filters[key](world, i, values)]
    order = params.get("order_by")
    if order:
        field = order.lstrip("+-")
        field = spec.name_key if field == "name" else field
        chosen.sort(key=lambda i: str(i.get(field, _TIMESTAMP)), reverse=order[0] == "-")

    page = _ruby_to_i(params.get("page", "1"))
    # A fake-only cap: tests see several pages while the client asks for the most.
    per_page = min(_ruby_to_i(params.get("per_page", str(PER_PAGE_DEFAULT))),
                   world.get("page_size") or PER_PAGE_MAX)
    total_pages = max(1, -(-len(chosen) // per_page))

    def href(number):
        # As Rails writes the links: the filters as given (several values
        # joined by commas, commas in a value escaped), keys sorted, values
        # escaped (their joining commas too).
        query = {k: v if isinstance(v, str) else ",".join(x.replace(",", "%2C") for x in v)
                 for k, v in filters.items()}
        query.update(per_page=str(per_page), page=str(number))
        if order:
            query["order_by"] = ("-" if order[0] == "-" else "+") + order.lstrip("+-")
        pairs = sorted(f"{urllib.parse.quote_plus(k, safe='')}="
                       f"{urllib.parse.quote_plus(v, safe='')}" for k, v in query.items())
        return url(f"/v3/{collection}", "&".join(pairs))

    return Answer({
        "pagination": {
            "total_results": len(chosen),
            "total_pages": total_pages,
            "first": href(1),
            "last": href(total_pages),
            "next": href(page + 1) if page + 1 <= total_pages else None,
            "previous": href(page - 1) if page > 1 else None,
        },
        "resources": [spec.present(world, url, i)
                      for i in chosen[(page - 1) * per_page:page * per_page]],
    })


# ---------------------------------------------------------------------------
# Request bodies


def _parse_body(body):
    try:
        value = json.loads(body if body else "{}")
    except ValueError:
        value = None
    if not isinstance(value, dict):
        return None, error(400, 1001, "MessageParseError",
                           "Request invalid due to parse error: invalid request body")
    return value, None


def _relationship_problems(request, required):
    """The messages the Cloud Controller gives for missing or misshapen
    to-one relationships; [] when every one in `required` is there."""
    relationships = request.get("relationships")
    if not isinstance(relationships, dict):
        return ["Relationships 'relationships' is not an object"]
    if not relationships:
        return ["Relationships 'relationships' must include one or more valid relationships"]
    problems = []
    for name in required:
        value = relationships.get(name)
        data = value.get("data") if isinstance(value, dict) else None
        if not (isinstance(data, dict) and isinstance(data.get("guid"), str)):
            title = name.replace("_", " ").capitalize()
            if value is None:
                problems.append(f"Relationships {title} can't be blank")
            problems.append(f"Relationships {title} must be structured like this: "
                            f"\"{name}: {{\"data\": {{\"guid\": \"valid-guid\"}}}}\"")
    return problems


def _unknown_fields(request, allowed):
    extra = [k for k in request if k not in allowed]
    return ["Unknown field(s): '" + "', '".join(extra) + "'"] if extra else []


def _name_problems(request):
    name = request.get("name")
    problems = [] if isinstance(name, str) else ["Name must be a string"]
    if not name:
        problems.append("Name can't be blank")
    return problems


def _related_guid(request, name):
    return request["relationships"][name]["data"]["guid"]


# ---------------------------------------------------------------------------
# Jobs


_BROKER_OPERATIONS = ("service_instance.", "service_bindings.")
_JOB_LINKS = {"service_instances": ("service_instances", "service_instances"),
              "service_credential_binding": ("bindings", "service_credential_bindings"),
              "app": ("apps", "apps")}


def _start_job(world, url, operation, resource_type, resource_guid, error_hash=None,
               finish=()):
    """Records a job that reports `operation` on a resource; `finish` are the
    last operations its resource takes when the job reaches its end."""
    now = _now()
    job = {"guid": str(uuid.uuid4()), "created_at": now, "updated_at": now,
           "operation": operation, "final_state": "FAILED" if error_hash else "COMPLETE",
           "errors": [error_hash] if error_hash else [],
           "resource_type": resource_type, "resource_guid": resource_guid,
           "polls_left": int(world.get("job_polls", 0)), "polls": 0,
           "finish": list(finish), "finished": False}
    world["jobs"].append(job)
    if job["polls_left"] == 0:
        _finish_job(world, job)
    return Answer(None, 202, headers={"Location": url(f"/v3/jobs/{job['guid']}")["href"]})


def _finish_job(world, job):
    job["finished"] = True
    job["updated_at"] = _now()
    for kind, guid, last_operation in job["finish"]:
        item = _find(world[kind], guid=guid)
        if item is not None:
            item["last_operation"] = {**item["last_operation"], **last_operation,
                                      "updated_at": job["updated_at"]}


def _job_resource(world, url, job):
    if job["polls_left"] > 0:
        job["polls_left"] -= 1
        job["polls"] += 1
        state = ("POLLING" if job["polls"] > 1 and job["operation"].startswith(_BROKER_OPERATIONS)
                 else "PROCESSING")
    else:
        if not job["finished"]:
            _finish_job(world, job)
        state = job["final_state"]
    links = {"self": url(f"/v3/jobs/{job['guid']}")}
    kind, collection = _JOB_LINKS[job["resource_type"]]
    if _find(world[kind], guid=job["resource_guid"]) is not None:
        links[job["resource_type"]] = url(f"/v3/{collection}/{job['resource_guid']}")
    return {"guid": job["guid"], "created_at": job["created_at"],
            "updated_at": job["updated_at"], "operation": job["operation"], "state": state,
            "errors": job["errors"] if state == "FAILED" else [], "warnings": [],
            "links": links}


def _broker_error(operation, description):
    """How a job reports a broker that refused with `description`."""
    return {"detail": f"{operation} could not be completed: Service broker error: {description}",
            "title": "CF-UnableToPerform", "code": 10009}


# ---------------------------------------------------------------------------
# Creations and deletions


INVALID_SPACE = "Invalid space. Ensure that the space exists and you have access to it."


def _create_app(world, url, body):
    request, problem = _parse_body(body)
    if problem:
        return problem
    problems = (_unknown_fields(request, ("name", "environment_variables", "relationships",
                                          "lifecycle", "metadata"))
                + _relationship_problems(request, ("space",)))
    if not isinstance(request.get("name"), str):
        problems.append("Name must be a string")
    if problems:
        return unprocessable(problems)
    space_guid = _related_guid(request, "space")
    if not _find(world["spaces"], guid=space_guid):
        return unprocessable(INVALID_SPACE)
    if _find(world["apps"], name=request["name"], space_guid=space_guid):
        return error(422, 10016, "UniquenessError",
                     f"App with the name '{request['name']}' already exists.")
    app = {"name": request["name"], "space_guid": space_guid, "guid": str(uuid.uuid4()),
           "memory": 1024, "instances": 1, "state": "STOPPED", "created_at": _now()}
    world["apps"].append(app)
    record_event(world, "create", "apps", app)
    return Answer(_app_resource(world, url, app), 201)


def _create_instance(world, url, body):
    request, problem = _parse_body(body)
    if problem:
        return problem
    kind = request.get("type")
    common = ("type", "relationships", "name", "credentials", "syslog_drain_url",
              "route_service_url", "tags", "metadata")
    problems = _relationship_problems(request, ("space",) if kind != "managed"
                                      else ("space", "service_plan"))
    problems += _unknown_fields(request, common + (("parameters",) if kind == "managed" else ()))
    if kind not in ("managed", "user-provided"):
        problems.append("Type must be one of 'managed', 'user-provided'")
    problems += _name_problems(request)
    if problems:
        return unprocessable(problems)
    space = _find(world["spaces"], guid=_related_guid(request, "space"))
    if not space:
        return unprocessable(INVALID_SPACE)
    plan = None
    if kind == "managed":
        plan = _find(world["plans"], guid=_related_guid(request, "service_plan"))
        if not plan or not _plan_visible_in(world, plan, [space["organization_guid"]]):
            return unprocessable("Invalid service plan. Ensure that the service plan exists, "
                                 "is available, and you have access to it.")
    if _find(world["service_instances"], name=request["name"], space_guid=space["guid"]):
        return unprocessable(f"The service instance name is taken: {request['name']}")

    instance = {"name": request["name"], "type": kind, "space_guid": space["guid"],
                "guid": str(uuid.uuid4()), "created_at": _now(),
                "tags": request.get("tags") or []}
    world["service_instances"].append(instance)
    if kind == "user-provided":
        instance.update(credentials=request.get("credentials") or {},
                        syslog_drain_url=request.get("syslog_drain_url"),
                        route_service_url=request.get("route_service_url"),
                        last_operation=_operation("create", "succeeded", "Operation succeeded"))
        record_event(world, "create", "service_instances", instance, parameters=None, body=body)
        return Answer(_instance_resource(world, url, instance), 201)

    refusal = plan.get("provision_error")
    instance.update(service_plan_guid=plan["guid"], parameters=request.get("parameters"),
                    credentials=json.loads(json.dumps(plan.get("credentials", {}))),
                    last_operation=_operation("create", "in progress"))
    record_event(world, "create", "service_instances", instance,
                 parameters=request.get("parameters"), body=body)
    if refusal:
        outcome = {"state": "failed", "description": f"Service broker error: {refusal}"}
    else:
        outcome = {"state": "succeeded", "description": None}
    return _start_job(world, url, "service_instance.create", "service_instances", instance["guid"],
                      _broker_error("provision", refusal) if refusal else None,
                      [("service_instances", instance["guid"], outcome)])


def _create_binding(world, url, body):
    request, problem = _parse_body(body)
    if problem:
        return problem
    problems = _unknown_fields(request, ("type", "name", "relationships", "parameters",
                                         "metadata"))
    problems += _relationship_problems(request, ("service_instance",))
    if request.get("type") not in ("app", "key"):
        problems.append("Type must be 'app' or 'key'")
    if problems:
        return unprocessable(problems)
    if request["type"] == "key":
        return not_simulated("POST", "/v3/service_credential_bindings", "keys are not simulated")
    # What only an app binding needs is checked once the kind is known.
    problems = _relationship_problems(request, ("app",))
    if problems:
        return unprocessable(problems)
    instance_guid = _related_guid(request, "service_instance")
    instance = _find(world["service_instances"], guid=instance_guid)
    if not instance:
        return unprocessable(f"The service instance could not be found: '{instance_guid}'")
    if instance["type"] == "user-provided" and "parameters" in request:
        return unprocessable("Binding parameters are not supported for user-provided "
                             "service instances")
    app_guid = _related_guid(request, "app")
    app = _find(world["apps"], guid=app_guid)
    if not app:
        return unprocessable(f"The app could not be found: '{app_guid}'")
    if instance["space_guid"] != app["space_guid"]:
        return unprocessable("The service instance and the app are in different spaces")
    if instance["type"] == "managed":
        plan = _find(world["plans"], guid=instance["service_plan_guid"])
        if plan and not _plan_bindable(world, plan):
            return unprocessable("Service plan does not allow bindings")
        state = instance["last_operation"]
        if state["type"] == "create" and state["state"] == "failed":
            return unprocessable("Service instance not found")
        if state["state"] == "in progress":
            return unprocessable("There is an operation in progress for the service instance")
    for old in [b for b in world["bindings"]
                if b["app_guid"] == app_guid and b["service_instance_guid"] == instance_guid]:
        if old["last_operation"]["state"] == "failed":
            # A binding whose creation failed gives way to the new one.
            world["bindings"].remove(old)
            record_event(world, "delete", "bindings", old)
        else:
            return unprocessable("The app is already bound to the service instance")

    binding = {"guid": str(uuid.uuid4()), "name": request.get("name"), "app_guid": app_guid,
               "service_instance_guid": instance_guid, "created_at": _now(),
               "credentials": instance.get("credentials") or {}}
    world["bindings"].append(binding)
    record_event(world, "create", "bindings", binding, app_guid=app_guid,
                 service_instance_guid=instance_guid)
    if instance["type"] == "user-provided":
        binding["syslog_drain_url"] = instance.get("syslog_drain_url")
        binding["last_operation"] = _operation("create", "succeeded")
        return Answer(_binding_resource(world, url, binding), 201, compact=True)
    refusal = instance.get("bind_error")
    binding["last_operation"] = _operation("create", "in progress")
    if refusal:
        outcome = {"state": "failed", "description": f"Service broker error: {refusal}"}
    else:
        outcome = {"state": "succeeded", "description": None}
    return _start_job(world, url, "service_bindings.create", "service_credential_binding",
                      binding["guid"], _broker_error("bind", refusal) if refusal else None,
                      [("bindings", binding["guid"], outcome)])


def _delete_bindings(world, bindings):
    for binding in bindings:
        world["bindings"].remove(binding)
        record_event(world, "delete", "bindings", binding)


def _delete_binding(world, url, binding):
    instance = _find(world["service_instances"], guid=binding["service_instance_guid"])
    _delete_bindings(world, [binding])
    if instance is not None and instance["type"] == "user-provided":
        return Answer(None, 204)
    return _start_job(world, url, "service_bindings.delete", "service_credential_binding",
                      binding["guid"])


def _delete_app(world, url, app):
    # As the real one does, deleting an app deletes its service bindings.
    _delete_bindings(world, [b for b in world["bindings"] if b["app_guid"] == app["guid"]])
    world["apps"].remove(app)
    record_event(world, "delete", "apps", app)
    return _start_job(world, url, "app.delete", "app", app["guid"])


def _delete_instance(world, url, instance):
    _delete_bindings(world, [b for b in world["bindings"]
                             if b["service_instance_guid"] == instance["guid"]])
    world["service_instances"].remove(instance)
    record_event(world, "delete", "service_instances", instance)
    if instance["type"] == "user-provided":
        return Answer(None, 204)
    return _start_job(world, url, "service_instance.delete", "service_instances",
                      instance["guid"])


def _binding_details(world, binding):
    state = binding["last_operation"]
    if state["type"] != "create" or state["state"] != "succeeded":
        operation = "Creation" if state["type"] == "create" else "Deletion"
        return error(404, 10010, "ResourceNotFound",
                     f"{operation} of service binding {state['state']}")
    # Members the broker did not give are left out, not null.
    details = {"credentials": binding.get("credentials") or {}}
    for member in ("syslog_drain_url", "volume_mounts"):
        if binding.get(member) is not None:
            details[member] = binding[member]
    return Answer(details, compact=True)


# ---------------------------------------------------------------------------
# Routing


# Collection -> (world kind, what its "not found" calls one).
RESOURCES = {
    "organizations": ("orgs", "Organization"),
    "spaces": ("spaces", "Space"),
    "stacks": ("stacks", "Stack"),
    "service_offerings": ("services", "Service offering"),
    "service_plans": ("plans", "Service plan"),
    "service_instances": ("service_instances", "Service instance"),
    "apps": ("apps", "App"),
    "service_credential_bindings": ("bindings", "Service credential binding"),
}
CREATORS = {"apps": _create_app, "service_instances": _create_instance,
            "service_credential_bindings": _create_binding}
DELETERS = {"apps": _delete_app, "service_instances": _delete_instance,
            "service_credential_bindings": _delete_binding}


def handle(world, method, path, body, api=DEFAULT_API):
    """Answers one request to the platform at `api`; changes `world` for
    creations, deletions and job polls."""
    split = urllib.parse.urlsplit(path)
    plain = split.path
    if plain == "/v2/info":
        if method != "GET":
            return Answer({"description": "Unknown request", "error_code": "CF-NotFound",
                           "code": 10000}, 404)
        return v2_info(api)
    if plain == "/v2" or plain.startswith("/v2/"):
        return router_not_found(api)
    if plain in ("/", "/v3", "/v3/"):
        return not_simulated(method, path)
    if not plain.startswith("/v3/"):
        return not_found()
    url = Urls(api)
    params = _query(split.query)
    parts = [urllib.parse.unquote(p) for p in plain.split("/")[2:]]
    if not parts or "" in parts:
        return not_found()
    collection = parts[0]

    if collection == "jobs":
        if len(parts) != 2:
            return not_found()
        if method != "GET" or params:
            return not_simulated(method, path)
        job = _find(world["jobs"], guid=parts[1])
        if job is None:
            return resource_not_found("Job")
        return Answer(_job_resource(world, url, job))

    if collection not in RESOURCES:
        return not_found()
    kind, what = RESOURCES[collection]
    if len(parts) == 1:
        if method == "GET":
            return _list(world, url, method, path, collection, params)
        if method == "POST" and collection in CREATORS:
            return CREATORS[collection](world, url, body)
        return not_simulated(method, path)

    item = _find(world[kind], guid=parts[1])
    if len(parts) == 2:
        if method not in ("GET", "DELETE"):
            return not_simulated(method, path)
        if method == "DELETE" and collection not in DELETERS:
            return not_simulated(method, path)
        if params:
            return not_simulated(method, path, "query parameters here are not simulated")
        if item is None:
            return resource_not_found(what)
        if method == "DELETE":
            return DELETERS[collection](world, url, item)
        resource = LISTS[collection].present(world, url, item)
        return Answer(resource, compact=collection == "service_credential_bindings")

    if len(parts) == 3 and method == "GET" and not params:
        if collection == "service_credential_bindings" and parts[2] == "details":
            return resource_not_found(what) if item is None else _binding_details(world, item)
        if collection == "service_instances" and parts[2] == "credentials":
            if item is None or item["type"] != "user-provided":
                return resource_not_found(what)
            return Answer(item.get("credentials") or {}, compact=True)
    return not_simulated(method, path)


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
