"""The fake `cf` stands in for the real tool in every end-to-end test: these
checks hold it to what the Cloud Foundry tool and its Cloud Controller (API
v3, v2 switched off) do."""
import base64
import json
import subprocess
import unittest
from dataclasses import dataclass

import harness
from harness import ZorvitTestCase, sample_cf_world

API = "https://api.example.com"
ROUTER_404 = "404 Not Found: Requested route ('api.example.com') does not exist.\n"


def claims_of(token: str) -> dict:
    payload = token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))


@dataclass
class Http:
    """One answer as `cf curl -i` prints it."""
    status: int
    headers: dict
    body: str

    def json(self):
        return json.loads(self.body)


class FakeCfTestCase(ZorvitTestCase):
    # These tests ask the fake for v2 paths themselves, to see it refuse them.
    v2_calls_expected = True

    def cf(self, *args, env=None):
        run_env = dict(self.env)
        run_env.update(env or {})
        result = subprocess.run([str(self.bin / "cf"), *args], env=run_env, cwd=self.tmp,
                                capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
        return harness.Run(result.stdout.decode(), result.stderr.decode(), result.returncode)

    def curl_json(self, *args):
        run = self.cf("curl", *args)
        self.assertEqual(run.status, 0, run.stderr)
        return json.loads(run.stdout)

    def curl_http(self, *args):
        """`cf curl -i`: the status line and headers end in CRLF, an empty
        line parts them from the body, and the tool's newline ends the body."""
        run = self.cf("curl", "-i", *args)
        self.assertEqual((run.status, run.stderr), (0, ""), args)
        head, _, body = run.stdout.partition("\r\n\r\n")
        self.assertTrue(body.endswith("\n"), run.stdout)
        status_line, *lines = head.split("\r\n")
        self.assertNotIn("\n", head.replace("\r\n", ""))
        version, status, _ = status_line.split(" ", 2)
        self.assertEqual(version, "HTTP/1.1")
        headers = dict(line.split(": ", 1) for line in lines)
        return Http(int(status), headers, body[:-1])

    def follow(self, path):
        """Every resource of a list, page after page through the "next" links."""
        names, pages = [], []
        while path:
            body = self.curl_json(path)
            pages.append(body["pagination"])
            names += [r["name"] for r in body["resources"]]
            following = body["pagination"]["next"]
            self.assertTrue(following is None or following["href"].startswith(API + "/v3/"))
            path = following and following["href"][len(API):]
        return names, pages


class RecordingTest(FakeCfTestCase):
    def test_every_call_is_recorded_and_the_plain_variables_still_rule(self):
        run = self.cf("push", "app", env={"FAKE_CF_STDOUT": "hello\n", "FAKE_CF_EXIT": "3",
                                          "CF_TRACE": "false"})
        self.assertEqual((run.stdout, run.status), ("hello\n", 3))
        self.assertEqual(self.cf_calls(), [{"args": ["push", "app"],
                                            "env": {"CF_TRACE": "false", "HOME": str(self.home)},
                                            "stdin_tty": False}])

    def test_without_a_world_commands_do_nothing_and_succeed(self):
        for args in (["push", "-f", "app.yml"], ["delete", "app", "-f"], ["apps"]):
            run = self.cf(*args)
            self.assertEqual((run.stdout, run.stderr, run.status), ("", "", 0), args)


def v3_world():
    """The sample platform with zorvit-asset offered to org1 only, a
    user-provided instance my-ups in org1/dev and an app app3 in org2/test."""
    world = sample_cf_world()
    world["services"][1]["orgs"] = ["org1"]
    world["service_instances"].append(
        {"name": "my-ups", "org": "org1", "space": "dev", "type": "user-provided",
         "credentials": {"user": "u", "password": "p"}})
    world["apps"].append({"name": "app3", "org": "org2", "space": "test"})
    return world


def relationships(**guids):
    return {name: {"data": {"guid": guid}} for name, guid in guids.items()}


class CurlTestCase(FakeCfTestCase):
    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(v3_world())

    def remake_world(self, **changes):
        world = v3_world()
        world.update(changes)
        self.world = self.use_cf_world(world)
        return world

    def guid(self, kind, name, key="name"):
        return next(i["guid"] for i in self.world[kind] if i.get(key) == name)

    def post(self, path, body):
        return self.curl_http(path, "-X", "POST", "-d", json.dumps(body))

    def create_instance(self, name, plan, space="dev", **extra):
        return self.post("/v3/service_instances", {
            "type": "managed", "name": name,
            "relationships": relationships(space=self.guid("spaces", space),
                                           service_plan=self.guid("plans", plan)), **extra})

    def bind(self, app, instance):
        return self.bind_guids(self.guid("apps", app), self.guid("service_instances", instance))

    def bind_guids(self, app, instance, **extra):
        return self.post("/v3/service_credential_bindings", {
            "type": "app", "relationships": relationships(app=app, service_instance=instance),
            **extra})

    def job_of(self, http):
        self.assertEqual(http.status, 202, http.body)
        location = http.headers["Location"]
        self.assertTrue(location.startswith(f"{API}/v3/jobs/"), location)
        return location[len(API):]

    def assert_error(self, http, status, title, detail, code):
        self.assertEqual((http.status, http.json()),
                         (status, {"errors": [{"detail": detail, "title": title, "code": code}]}))


class ListTest(CurlTestCase):
    def test_a_list_and_its_resources_have_the_v3_shape(self):
        body = self.curl_json("/v3/organizations")
        first = f"{API}/v3/organizations?page=1&per_page=50"
        self.assertEqual(body["pagination"], {
            "total_results": 2, "total_pages": 1, "first": {"href": first},
            "last": {"href": first}, "next": None, "previous": None})
        org = body["resources"][0]
        self.assertEqual((org["guid"], org["name"], org["metadata"]),
                         (self.guid("orgs", "org1"), "org1", {"labels": {}, "annotations": {}}))
        self.assertEqual(org["links"]["self"]["href"], f"{API}/v3/organizations/{org['guid']}")
        for member in ("created_at", "updated_at"):
            self.assertRegex(org[member], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")

        space = self.curl_json(f"/v3/spaces/{self.guid('spaces', 'dev')}")
        self.assertEqual(space["relationships"]["organization"]["data"]["guid"], org["guid"])
        uaa = self.guid("services", "zorvit-uaa", "label")
        offering = self.curl_json(f"/v3/service_offerings/{uaa}")
        self.assertEqual(offering["name"], "zorvit-uaa")
        self.assertNotIn("label", offering)
        plan = self.curl_json(f"/v3/service_plans/{self.guid('plans', 'Tiered')}")
        self.assertEqual(plan["relationships"]["service_offering"]["data"]["guid"], uaa)
        app = self.curl_json(f"/v3/apps/{self.guid('apps', 'app1')}")
        self.assertEqual((app["state"], app["relationships"]["space"]["data"]["guid"]),
                         ("STOPPED", space["guid"]))

        instance = self.guid("service_instances", "uaa-one")
        managed = self.curl_json(f"/v3/service_instances/{instance}")
        self.assertEqual((managed["type"], managed["last_operation"]["state"],
                          managed["relationships"]["service_plan"]["data"]["guid"]),
                         ("managed", "succeeded", self.guid("plans", "Free")))
        ups = self.curl_json(f"/v3/service_instances/{self.guid('service_instances', 'my-ups')}")
        self.assertEqual(ups["type"], "user-provided")
        self.assertNotIn("service_plan", ups["relationships"])
        self.assertNotIn("credentials", ups)
        self.assertEqual(ups["links"]["credentials"]["href"],
                         f"{API}/v3/service_instances/{ups['guid']}/credentials")

    def test_links_point_at_the_api_the_config_targets(self):
        self.write_cf_config(target="https://api.sys.example.org")
        body = self.curl_json("/v3/stacks")
        self.assertEqual(body["pagination"]["first"]["href"],
                         "https://api.sys.example.org/v3/stacks?page=1&per_page=50")
        self.assertTrue(body["resources"][0]["links"]["self"]["href"].startswith(
            "https://api.sys.example.org/v3/stacks/"))
        self.assertEqual(self.cf("curl", "/v2/apps").stdout, "404 Not Found: Requested route "
                         "('api.sys.example.org') does not exist.\n\n")

    def test_pages_follow_next_links_and_keep_the_filters(self):
        self.remake_world(page_size=2)
        dev = self.guid("spaces", "dev")
        names, pages = self.follow(f"/v3/service_instances?space_guids={dev}&per_page=5000")
        self.assertEqual(names, ["uaa-one", "uaa-two", "asset-one", "my-ups"])
        self.assertEqual([(p["total_results"], p["total_pages"]) for p in pages], [(4, 2)] * 2)
        self.assertIsNone(pages[0]["previous"])
        self.assertEqual(pages[1]["previous"], pages[0]["first"])
        self.assertEqual(pages[0]["last"], pages[0]["next"])
        self.assertEqual(pages[0]["next"]["href"],
                         f"{API}/v3/service_instances?page=2&per_page=2&space_guids={dev}")
        # Several values are one comma-separated value, its commas escaped in the links.
        body = self.curl_json("/v3/spaces?names=dev,test&page=3")
        self.assertEqual(body["resources"], [])
        self.assertEqual(body["pagination"]["first"]["href"],
                         f"{API}/v3/spaces?names=dev%2Ctest&page=1&per_page=2")

    def test_filters_select_and_keep_the_world_order(self):
        g = self.guid
        org1, org2 = g("orgs", "org1"), g("orgs", "org2")
        cases = [
            (f"/v3/spaces?organization_guids={org1}", ["dev", "prod"]),
            ("/v3/spaces?names=test,+prod", ["prod", "test"]),
            ("/v3/organizations?names=org2", ["org2"]),
            ("/v3/stacks?names=cflinuxfs4", ["cflinuxfs4"]),
            ("/v3/service_offerings?names=zorvit-asset", ["zorvit-asset"]),
            (f"/v3/service_offerings?organization_guids={org2}", ["zorvit-uaa"]),
            (f"/v3/service_offerings?organization_guids={org1},{org2}",
             ["zorvit-uaa", "zorvit-asset"]),
            (f"/v3/service_plans?service_offering_guids={g('services', 'zorvit-uaa', 'label')}",
             ["Free", "Tiered"]),
            (f"/v3/service_plans?organization_guids={org2}", ["Free", "Tiered"]),
            (f"/v3/service_plans?names=Standard&organization_guids={org1}", ["Standard"]),
            (f"/v3/service_instances?service_plan_guids={g('plans', 'Standard')},"
             f"{g('plans', 'Tiered')}", ["uaa-two", "asset-one"]),
            ("/v3/service_instances?names=asset-one,uaa-one", ["uaa-one", "asset-one"]),
            ("/v3/service_instances?names=no%20such", []),
            ("/v3/service_instances?type=user-provided", ["my-ups"]),
            ("/v3/service_instances?type=managed&names=my-ups", []),
            (f"/v3/apps?space_guids={g('spaces', 'test')}", ["app3"]),
            (f"/v3/apps?names=app2&space_guids={g('spaces', 'dev')}", ["app2"]),
            (f"/v3/apps?guids={g('apps', 'app3')},{g('apps', 'app1')}", ["app1", "app3"]),
        ]
        for path, names in cases:
            self.assertEqual([r["name"] for r in self.curl_json(path)["resources"]], names, path)

        to_ups = self.bind("app1", "my-ups").json()["guid"]
        self.job_of(self.bind("app2", "uaa-one"))
        to_uaa = self.cf_world()["bindings"][-1]["guid"]
        cases = [
            (f"app_guids={g('apps', 'app1')}", [to_ups]),
            (f"service_instance_guids={g('service_instances', 'uaa-one')}", [to_uaa]),
            ("type=app", [to_ups, to_uaa]),
            ("type=key", []),
        ]
        for query, guids in cases:
            body = self.curl_json(f"/v3/service_credential_bindings?{query}")
            self.assertEqual([r["guid"] for r in body["resources"]], guids, query)

    def test_one_resource_by_guid_and_a_guid_nobody_has(self):
        cases = [("organizations", "orgs", "org1", "Organization"),
                 ("spaces", "spaces", "prod", "Space"),
                 ("stacks", "stacks", "cflinuxfs3", "Stack"),
                 ("service_offerings", "services", None, "Service offering"),
                 ("service_plans", "plans", "Tiered", "Service plan"),
                 ("service_instances", "service_instances", "asset-one", "Service instance"),
                 ("apps", "apps", "app2", "App"),
                 ("service_credential_bindings", "bindings", None, "Service credential binding")]
        for collection, kind, name, what in cases:
            if name is not None:
                guid = self.guid(kind, name)
                self.assertEqual(self.curl_json(f"/v3/{collection}/{guid}")["guid"], guid)
            self.assert_error(self.curl_http(f"/v3/{collection}/no-such"), 404,
                              "CF-ResourceNotFound", f"{what} not found", 10010)


class QueryErrorTest(CurlTestCase):
    def test_bad_queries_answer_400_with_the_reason(self):
        spaces = ("'page', 'per_page', 'order_by', 'created_ats', 'updated_ats', 'guids', "
                  "'names', 'organization_guids', 'include', 'label_selector'")
        cases = [
            ("/v3/apps?per_page=5001", "Per page must be between 1 and 5000"),
            ("/v3/apps?per_page=0", "Per page must be a positive integer"),
            ("/v3/apps?page=0", "Page must be a positive integer"),
            ("/v3/stacks?order_by=label",
             "Order by can only be: 'created_at', 'updated_at', 'name'"),
            ("/v3/service_instances?type=ups", "Type must be one of 'managed', 'user-provided'"),
            ("/v3/spaces?name=dev&q=x",
             f"Unknown query parameter(s): 'name', 'q'. Valid parameters are: {spaces}"),
            ("/v3/spaces?page=-1&results-per-page=5",
             "Page must be a positive integer, Unknown query parameter(s): 'results-per-page'."
             f" Valid parameters are: {spaces}"),
        ]
        for path, detail in cases:
            self.assert_error(self.curl_http(path), 400, "CF-BadQueryParameter",
                              f"The query parameter is invalid: {detail}", 10005)

    def test_unknown_v3_paths_are_unknown_requests(self):
        for path in ("/v3/nothing", "/v3/nothing/at/all", f"{API}/v3/apps", "v3/jobs"):
            self.assert_error(self.curl_http(path), 404, "CF-NotFound", "Unknown request", 10000)
        # The real tool joins the target and a path without its slash.
        self.assertEqual(self.curl_json("v3/stacks")["pagination"]["total_results"], 2)

    def test_what_the_fake_does_not_simulate_fails_loudly(self):
        for path in ("/v3/apps?label_selector=env%3Dprod", "/v3/spaces?include=organization",
                     "/v3/apps?order_by=name&stacks=cflinuxfs4",
                     f"/v3/apps/{self.guid('apps', 'app1')}/env"):
            run = self.cf("curl", path)
            self.assertEqual((run.stdout, run.status), ("", 1), path)
            self.assertIn("not simulated", run.stderr)


class V2SwitchedOffTest(CurlTestCase):
    def test_every_v2_path_but_info_gets_the_routers_plain_404_with_status_zero(self):
        for args in (["/v2/organizations"], ["/v2/apps?q=name:app1"], ["/v2"],
                     ["/v2/service_bindings", "-d", "{}"], ["/v2/apps/x", "-X", "DELETE"]):
            self.assertEqual(self.cf("curl", *args), harness.Run(ROUTER_404 + "\n", "", 0), args)
        http = self.curl_http("/v2/spaces", "-X", "PUT")
        self.assertEqual((http.status, http.body), (404, ROUTER_404))
        self.assertEqual((http.headers["Content-Type"], http.headers["X-Cf-Routererror"]),
                         ("text/plain; charset=utf-8", "unknown_route"))
        self.assertNotIn("X-Vcap-Request-Id", http.headers)

    def test_v2_info_still_answers(self):
        info = self.curl_json("/v2/info")
        self.assertRegex(info["api_version"], r"^2\.\d+\.\d+$")
        self.assertEqual((info["authorization_endpoint"], info["token_endpoint"]),
                         ("https://login.example.com", "https://uaa.example.com"))


class OutputTest(CurlTestCase):
    def test_include_headers_prints_the_status_line_and_headers_first(self):
        run = self.cf("curl", "-i", "/v3/stacks")
        head, _, body = run.stdout.partition("\r\n\r\n")
        lines = head.split("\r\n")
        self.assertEqual(lines[:2], ["HTTP/1.1 200 OK", f"Content-Length: {len(body) - 1}"])
        names = [line.split(":")[0] for line in lines[2:]]
        self.assertEqual(names, sorted(names))
        self.assertIn("Content-Type: application/json; charset=utf-8", lines)
        self.assertIn("X-Vcap-Request-Id", names)
        self.assertEqual(json.loads(body), self.curl_json("/v3/stacks"))

        created = self.create_instance("new", "Free")
        self.assertEqual((created.headers["Content-Length"], created.body), ("0", ""))
        self.assertEqual(created.headers["Location"],
                         f"{API}/v3/jobs/{self.cf_world()['jobs'][-1]['guid']}")
        quiet = self.cf("curl", "/v3/service_instances", "-d", json.dumps({
            "type": "managed", "name": "newer", "relationships": relationships(
                space=self.guid("spaces", "dev"), service_plan=self.guid("plans", "Free"))}))
        self.assertEqual(quiet, harness.Run("\n", "", 0))

        binding = self.bind("app1", "my-ups").json()["guid"]
        deleted = self.curl_http(f"/v3/service_credential_bindings/{binding}", "-X", "DELETE")
        self.assertEqual((deleted.status, deleted.body), (204, ""))
        self.assertFalse({"Content-Length", "Content-Type"} & set(deleted.headers))

    def test_errors_exit_zero_unless_asked_to_fail(self):
        self.assertEqual(self.cf("curl", "/v3/apps/no-such").status, 0)
        for flag, path in (("--fail", "/v3/apps/no-such"), ("-f", "/v2/apps"),
                           ("-f", "/v3/apps?per_page=0")):
            status = 404 if "no-such" in path or "v2" in path else 400
            self.assertEqual(self.cf("curl", flag, path), harness.Run(
                "FAILED\n", f"The requested URL returned error: {status}\n", 22), path)
        self.assertEqual(self.cf("curl", "-f", "/v3/stacks").status, 0)

    def test_output_writes_the_answer_to_a_file(self):
        run = self.cf("curl", "/v3/stacks", "--output", str(self.tmp / "out.json"))
        self.assertEqual(run, harness.Run("OK\n\n", "", 0))
        self.assertEqual(json.loads((self.tmp / "out.json").read_text()),
                         self.curl_json("/v3/stacks"))


class JobTest(CurlTestCase):
    def poll(self, job, times):
        return [self.curl_json(job) for _ in range(times)]

    def test_a_job_answers_its_polls_processing_then_its_end(self):
        self.remake_world(job_polls=2)
        job = self.job_of(self.create_instance("new", "Free"))
        instance = self.cf_world()["service_instances"][-1]
        self.assertEqual(instance["last_operation"]["state"], "in progress")
        polls = self.poll(job, 4)
        self.assertEqual([p["state"] for p in polls],
                         ["PROCESSING", "POLLING", "COMPLETE", "COMPLETE"])
        done = polls[-1]
        self.assertEqual((done["operation"], done["errors"], done["warnings"]),
                         ("service_instance.create", [], []))
        self.assertEqual(done["links"], {
            "self": {"href": API + job},
            "service_instances": {"href": f"{API}/v3/service_instances/{instance['guid']}"}})
        shown = self.curl_json(f"/v3/service_instances/{instance['guid']}")
        self.assertEqual(shown["last_operation"]["state"], "succeeded")

        # An app's deletion is no broker operation: never POLLING, and the app
        # is gone at once, so the finished job links to nothing but itself.
        self.remake_world(job_polls=1)
        job = self.job_of(self.curl_http(f"/v3/apps/{self.guid('apps', 'app2')}", "-X", "DELETE"))
        self.assertNotIn("app2", [a["name"] for a in self.curl_json("/v3/apps")["resources"]])
        polls = self.poll(job, 2)
        self.assertEqual([(p["operation"], p["state"]) for p in polls],
                         [("app.delete", "PROCESSING"), ("app.delete", "COMPLETE")])
        self.assertEqual(list(polls[-1]["links"]), ["self"])

    def test_a_refused_provision_fails_its_job_and_the_instance(self):
        world = v3_world()
        world["plans"][0]["provision_error"] = "no capacity left"
        self.world = self.use_cf_world(world)
        job = self.job_of(self.create_instance("new", "Free", parameters={"size": 2}))
        polled = self.curl_json(job)
        self.assertEqual((polled["state"], polled["errors"]), ("FAILED", [{
            "detail": "provision could not be completed: Service broker error: no capacity left",
            "title": "CF-UnableToPerform", "code": 10009}]))
        instance = self.curl_json(f"/v3/service_instances?names=new")["resources"][0]
        self.assertEqual((instance["last_operation"]["state"],
                          instance["last_operation"]["description"]),
                         ("failed", "Service broker error: no capacity left"))
        event = self.cf_world()["events"][-1]
        self.assertEqual((event["action"], event["kind"], event["name"], event["parameters"]),
                         ("create", "service_instances", "new", {"size": 2}))
        self.assertEqual(json.loads(event["body"])["parameters"], {"size": 2})

    def test_planned_failures_and_hangs_reach_jobs_without_using_their_polls(self):
        self.remake_world(job_polls=1)
        job = self.job_of(self.create_instance("new", "Free"))
        world = self.cf_world()
        world["failures"] = {"/v3/jobs/*": {"stdout": "<html>502 Bad Gateway</html>"}}
        self.use_cf_world(world)
        self.assertEqual(self.cf("curl", job).stdout, "<html>502 Bad Gateway</html>")
        world = self.cf_world()
        mark = self.tmp / "mark"
        world["failures"] = {}
        world["hangs"] = {"/v3/jobs/*": {"mark": str(mark), "seconds": 0}}
        self.use_cf_world(world)
        self.assertEqual([p["state"] for p in self.poll(job, 2)], ["PROCESSING", "COMPLETE"])
        self.assertEqual(len(mark.read_text().split()), 2)

    def test_a_job_nobody_started_is_not_found(self):
        self.assert_error(self.curl_http("/v3/jobs/no-such"), 404, "CF-ResourceNotFound",
                          "Job not found", 10010)


class BindingTest(CurlTestCase):
    def test_user_provided_bindings_are_made_at_once_and_managed_ones_through_a_job(self):
        made = self.post("/v3/service_instances", {
            "type": "user-provided", "name": "db", "credentials": {"url": "postgres://x"},
            "relationships": relationships(space=self.guid("spaces", "dev"))})
        self.assertEqual((made.status, made.json()["type"]), (201, "user-provided"))
        self.assertEqual(self.curl_json(f"/v3/service_instances/{made.json()['guid']}/credentials"),
                         {"url": "postgres://x"})
        self.world = self.cf_world()

        ups = self.bind("app1", "db")
        binding = ups.json()
        self.assertEqual((ups.status, binding["type"], binding["last_operation"]["state"]),
                         (201, "app", "succeeded"))
        self.assertEqual(binding["relationships"], relationships(
            service_instance=made.json()["guid"], app=self.guid("apps", "app1")))
        self.assertNotIn("parameters", binding["links"])
        self.assertEqual(self.cf("curl", binding["links"]["details"]["href"][len(API):]).stdout,
                         '{"credentials":{"url":"postgres://x"}}\n')

        job = self.job_of(self.bind("app1", "uaa-one"))
        self.assertEqual(self.curl_json(job)["operation"], "service_bindings.create")
        managed = self.cf_world()["bindings"][-1]["guid"]
        self.assertEqual(self.curl_json(f"/v3/service_credential_bindings/{managed}/details"),
                         {"credentials": self.world["service_instances"][0]["credentials"]})

        gone = self.curl_http(f"/v3/service_credential_bindings/{binding['guid']}", "-X", "DELETE")
        self.assertEqual(gone.status, 204)
        job = self.job_of(self.curl_http(f"/v3/service_credential_bindings/{managed}",
                                         "-X", "DELETE"))
        self.assertEqual(self.curl_json(job)["operation"], "service_bindings.delete")
        self.assertEqual(self.cf_world()["bindings"], [])
        self.assertEqual([(e["action"], e["kind"]) for e in self.cf_world()["events"]],
                         [("create", "service_instances"), ("create", "bindings"),
                          ("create", "bindings"), ("delete", "bindings"), ("delete", "bindings")])

    def test_details_hold_only_what_the_broker_gave(self):
        world = v3_world()
        world["service_instances"][0]["credentials"] = None
        self.world = self.use_cf_world(world)
        self.job_of(self.bind("app1", "uaa-one"))
        binding = self.cf_world()["bindings"][-1]["guid"]
        run = self.cf("curl", f"/v3/service_credential_bindings/{binding}/details")
        self.assertEqual(run.stdout, '{"credentials":{}}\n')

    def test_refused_bindings_answer_422(self):
        world = v3_world()
        world["services"][1]["bindable"] = False
        self.world = self.use_cf_world(world)
        self.job_of(self.bind("app2", "uaa-two"))
        app1, uaa_one = self.guid("apps", "app1"), self.guid("service_instances", "uaa-one")
        cases = [
            (self.bind_guids(app1, "no-such"),
             "The service instance could not be found: 'no-such'"),
            (self.bind_guids("no-such", uaa_one), "The app could not be found: 'no-such'"),
            (self.bind("app3", "uaa-one"),
             "The service instance and the app are in different spaces"),
            (self.bind("app1", "asset-one"), "Service plan does not allow bindings"),
            (self.bind("app2", "uaa-two"), "The app is already bound to the service instance"),
            (self.bind_guids(app1, self.guid("service_instances", "my-ups"),
                             parameters={"a": 1}),
             "Binding parameters are not supported for user-provided service instances"),
        ]
        for http, detail in cases:
            self.assert_error(http, 422, "CF-UnprocessableEntity", detail, 10008)
        self.assertEqual(len(self.cf_world()["bindings"]), 1)

    def test_a_refused_bind_fails_its_job_and_leaves_a_failed_binding(self):
        world = v3_world()
        world["service_instances"][0]["bind_error"] = "not ready"
        self.world = self.use_cf_world(world)
        job = self.job_of(self.bind("app1", "uaa-one"))
        self.assertEqual(self.curl_json(job)["errors"], [{
            "detail": "bind could not be completed: Service broker error: not ready",
            "title": "CF-UnableToPerform", "code": 10009}])
        failed = self.cf_world()["bindings"][-1]["guid"]
        shown = self.curl_json(f"/v3/service_credential_bindings/{failed}")
        self.assertEqual(shown["last_operation"]["state"], "failed")
        self.assert_error(self.curl_http(f"/v3/service_credential_bindings/{failed}/details"),
                          404, "CF-ResourceNotFound", "Creation of service binding failed", 10010)
        # Binding again replaces the failed binding.
        self.job_of(self.bind("app1", "uaa-one"))
        self.assertNotIn(failed, [b["guid"] for b in self.cf_world()["bindings"]])

    def test_what_is_still_being_created_cannot_be_used_yet(self):
        self.remake_world(job_polls=1)
        job = self.job_of(self.create_instance("new", "Free"))
        self.world = self.cf_world()
        self.assert_error(self.bind("app1", "new"), 422, "CF-UnprocessableEntity",
                          "There is an operation in progress for the service instance", 10008)
        for _ in range(2):
            self.curl_json(job)
        self.job_of(self.bind("app1", "new"))
        binding = self.cf_world()["bindings"][-1]["guid"]
        self.assert_error(self.curl_http(f"/v3/service_credential_bindings/{binding}/details"),
                          404, "CF-ResourceNotFound", "Creation of service binding in progress",
                          10010)


class ChangeTest(CurlTestCase):
    def test_apps_are_created_and_deleted_with_their_bindings(self):
        # The quotes around the data are trimmed as the real tool trims them.
        body = json.dumps({"name": "tmp-app", "relationships": relationships(
            space=self.guid("spaces", "dev"))})
        made = self.curl_http("/v3/apps", "-X", "POST", "-d", f"'{body}'")
        app = made.json()
        self.assertEqual((made.status, app["name"], app["links"]["self"]["href"]),
                         (201, "tmp-app", f"{API}/v3/apps/{app['guid']}"))
        self.assert_error(self.curl_http("/v3/apps", "-d", body), 422, "CF-UniquenessError",
                          "App with the name 'tmp-app' already exists.", 10016)
        self.world = self.cf_world()
        self.job_of(self.bind("tmp-app", "uaa-one"))
        self.job_of(self.curl_http(f"/v3/apps/{app['guid']}", "-X", "DELETE"))
        world = self.cf_world()
        self.assertEqual(([a["name"] for a in world["apps"]], world["bindings"]),
                         (["app1", "app2", "app3"], []))
        self.assertEqual([(e["action"], e["kind"]) for e in world["events"]],
                         [("create", "apps"), ("create", "bindings"), ("delete", "bindings"),
                          ("delete", "apps")])

    def test_bad_creations_answer_their_errors(self):
        dev, test = self.guid("spaces", "dev"), self.guid("spaces", "test")
        plan = ("Invalid service plan. Ensure that the service plan exists, is available, and "
                "you have access to it.")

        def managed(name, space, plan_guid):
            return {"type": "managed", "name": name,
                    "relationships": relationships(space=space, service_plan=plan_guid)}
        cases = [
            ("/v3/apps", "not json", 400, "CF-MessageParseError", 1001,
             "Request invalid due to parse error: invalid request body"),
            ("/v3/apps", {"name": "x"}, 422, "CF-UnprocessableEntity", 10008,
             "Relationships 'relationships' is not an object"),
            ("/v3/apps", {"name": "x", "relationships": relationships(space="no-such")}, 422,
             "CF-UnprocessableEntity", 10008,
             "Invalid space. Ensure that the space exists and you have access to it."),
            ("/v3/service_instances", managed("uaa-one", dev, self.guid("plans", "Free")), 422,
             "CF-UnprocessableEntity", 10008, "The service instance name is taken: uaa-one"),
            ("/v3/service_instances", {"type": "user-provided", "name": "my-ups",
                                       "relationships": relationships(space=dev)}, 422,
             "CF-UnprocessableEntity", 10008, "The service instance name is taken: my-ups"),
            ("/v3/service_instances", managed("x", dev, "no-such"), 422,
             "CF-UnprocessableEntity", 10008, plan),
            # zorvit-asset is offered to org1 only.
            ("/v3/service_instances", managed("x", test, self.guid("plans", "Standard")), 422,
             "CF-UnprocessableEntity", 10008, plan),
            ("/v3/service_instances", managed("x", "no-such", self.guid("plans", "Free")), 422,
             "CF-UnprocessableEntity", 10008,
             "Invalid space. Ensure that the space exists and you have access to it."),
        ]
        for path, body, status, title, code, detail in cases:
            data = body if isinstance(body, str) else json.dumps(body)
            self.assert_error(self.curl_http(path, "-d", data), status, title, detail, code)
        self.assertEqual(self.cf_world()["events"], [])

    def test_a_service_instance_is_created_from_a_file_with_its_parameters(self):
        body = json.dumps({"type": "managed", "name": "new-uaa", "parameters": {"secret": "s"},
                           "relationships": relationships(
                               space=self.guid("spaces", "dev"),
                               service_plan=self.guid("plans", "Tiered"))})
        (self.tmp / "body.json").write_text(body)
        self.job_of(self.curl_http("/v3/service_instances", "-X", "POST", "-d",
                                   f"@{self.tmp / 'body.json'}"))
        event = self.cf_world()["events"][-1]
        self.assertEqual((event["kind"], event["name"], event["parameters"], event["body"]),
                         ("service_instances", "new-uaa", {"secret": "s"}, body))
        shown = self.curl_json("/v3/service_instances?names=new-uaa")["resources"][0]
        self.assertEqual(shown["relationships"]["service_plan"]["data"]["guid"],
                         self.guid("plans", "Tiered"))


    def test_cf_delete_takes_the_apps_bindings_along(self):
        binding = self.bind("app1", "my-ups").json()["guid"]
        self.write_cf_config(org="org1", space="dev")
        self.assertEqual(self.cf("delete", "app1", "-f").status, 0)
        world = self.cf_world()
        self.assertEqual(world["bindings"], [])
        self.assertEqual([(e["action"], e["kind"], e["guid"]) for e in world["events"]][-2:],
                         [("delete", "bindings", binding),
                          ("delete", "apps", self.guid("apps", "app1"))])


class FailureTest(CurlTestCase):
    def test_failures_are_injected_per_path(self):
        self.remake_world(failures={
            "/v3/stacks": {"exit": 1},
            "/v3/organizations": {"stdout": "<html>Bad Gateway</html>"},
            "/v3/apps": {"method": "POST", "stdout": {"errors": [{"detail": "no"}]}},
        })
        failed = self.cf("curl", "/v3/stacks")
        self.assertEqual((failed.stdout, failed.status), ("", 1))
        self.assertNotEqual(failed.stderr, "")
        garbage = self.cf("curl", "/v3/organizations?names=org1")
        self.assertEqual((garbage.stdout, garbage.status), ("<html>Bad Gateway</html>", 0))
        self.assertEqual(self.curl_json("/v3/apps", "-d", "{}")["errors"][0]["detail"], "no")
        self.assertEqual(self.curl_json("/v3/apps")["pagination"]["total_results"], 3)


class ConfigTest(FakeCfTestCase):
    def test_login_writes_the_config_with_a_token_for_the_user(self):
        world = self.use_cf_world(sample_cf_world())
        cf_home = self.tmp / "cf-home"
        cf_home.mkdir()
        run = self.cf("login", "-a", "https://api.one.example.com", "-u", "alice", "-p", "pw",
                      "-o", "org1", "-s", "prod", env={"CF_HOME": str(cf_home)})
        self.assertEqual(run.status, 0, run.stderr)
        config = json.loads((cf_home / ".cf" / "config.json").read_text())
        self.assertEqual(config["Target"], "https://api.one.example.com")
        self.assertTrue(config["AccessToken"].startswith("bearer "))
        self.assertEqual(claims_of(config["AccessToken"][len("bearer "):])["user_name"], "alice")
        self.assertEqual(config["OrganizationFields"]["GUID"], world["orgs"][0]["guid"])
        self.assertEqual(config["SpaceFields"]["Name"], "prod")
        self.assertFalse((self.home / ".cf").exists())

        # A lone space of the org is targeted without being named.
        self.assertEqual(self.cf("target", "-o", "org2", env={"CF_HOME": str(cf_home)}).status, 0)
        config = json.loads((cf_home / ".cf" / "config.json").read_text())
        self.assertEqual((config["OrganizationFields"]["Name"], config["SpaceFields"]["Name"]),
                         ("org2", "test"))

    def test_login_refuses_unknown_users_and_orgs(self):
        world = sample_cf_world()
        world["users"] = {"alice": "pw"}
        self.use_cf_world(world)
        for args in (["-u", "alice", "-p", "wrong"], ["-u", "alice", "-p", "pw", "-o", "nope"]):
            run = self.cf("login", "-a", "https://api.example.com", *args)
            self.assertEqual(run.status, 1, args)
        self.assertFalse((self.home / ".cf" / "config.json").exists())

    def test_written_config_targets_the_worlds_org_and_space(self):
        world = self.use_cf_world(sample_cf_world())
        path = self.write_cf_config(user="bob", org="org1", space="dev")
        config = json.loads(path.read_text())
        self.assertEqual(path, self.home / ".cf" / "config.json")
        self.assertEqual(config["OrganizationFields"]["GUID"], world["orgs"][0]["guid"])
        self.assertEqual(config["SpaceFields"]["GUID"], world["spaces"][0]["guid"])
        self.assertEqual(claims_of(config["AccessToken"].split(" ", 1)[1])["user_name"], "bob")
        # The fake's app commands act on the space the config targets.
        self.assertEqual(self.cf("push", "app3", "-m", "64M").status, 0)
        self.assertEqual(self.cf("delete", "app1", "-f").status, 0)
        apps = [a["name"] for a in self.cf_world()["apps"]]
        self.assertEqual(apps, ["app2", "app3"])

    def test_apps_lists_the_targeted_space(self):
        world = sample_cf_world()
        world["apps"][0].update(state="STARTED", instances=2, memory=512)
        self.use_cf_world(world)
        self.write_cf_config(user="bob", org="org1", space="dev")
        self.assertEqual(self.cf("apps"), harness.Run(
            "Getting apps in org org1 / space dev as bob...\nOK\n\n"
            "name   requested state   instances   memory\n"
            "app1   started           2/2         512M\n"
            "app2   stopped           0/1         1G\n", "", 0))
        self.write_cf_config(org="org2", space="test")
        self.assertEqual(self.cf("a").stdout, "Getting apps in org org2 / space test as "
                         "user@example.com...\nOK\n\nNo apps found\n")
        self.write_cf_config(org="org2")
        self.assertEqual(self.cf("apps").status, 1)

    def test_a_command_can_be_made_to_fail(self):
        world = sample_cf_world()
        world["failures"] = {"cf delete": {"exit": 1, "stderr": "App app1 not deleted\n"}}
        self.use_cf_world(world)
        self.write_cf_config(org="org1", space="dev")
        run = self.cf("delete", "app1", "-f")
        self.assertEqual((run.stderr, run.status), ("App app1 not deleted\n", 1))
        self.assertEqual(len(self.cf_world()["apps"]), 2)


if __name__ == "__main__":
    unittest.main()
