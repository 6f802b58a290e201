"""Lookups on a platform whose Cloud Controller speaks v3 only (the harness
fails any test that asks for a v2 path): every kind of list that completion
offers, read whole over several pages with the filters it needs; a list the
Cloud Controller refuses offers nothing and caches nothing; and lists cached
by an earlier zorvit, whose items hold v2 paths, still answer while fresh and
lead only to v3 requests by their GUIDs."""
import datetime
import json
import shutil
import unittest
import urllib.parse

from bad_input import CC_ERROR, ROUTER_404, cached_lists
from harness import ZorvitTestCase, sample_cf_world
from test_cf_command import API, USER, h
from test_missing_cf import PUSH_PARAMETERS
from test_shell_completion import LOGIN_FLAGS

PAGE_SIZE = 2


def paged_world() -> dict:
    """More of everything than a page holds. org1/dev holds instances of four
    services, those of zorvit-uaa out of their plans' order, and a
    user-provided one; a fifth service is offered to org2 only."""
    standard = [{"name": "Standard", "service": label}
                for label in ("zorvit-asset", "zorvit-timeseries", "zorvit-analytics-catalog")]

    def managed(name, service, plan, space="dev"):
        return {"name": name, "org": "org1", "space": space, "service": service, "plan": plan}

    return {
        "page_size": PAGE_SIZE,
        "orgs": [{"name": "org1"}, {"name": "org2"}, {"name": "org3"}],
        "spaces": [{"name": "dev", "org": "org1"}, {"name": "prod", "org": "org1"},
                   {"name": "qa", "org": "org1"}, {"name": "test", "org": "org2"}],
        "stacks": [{"name": "cflinuxfs2"}, {"name": "cflinuxfs3"}, {"name": "cflinuxfs4"}],
        "services": [{"label": "zorvit-uaa"}, {"label": "private-db", "orgs": ["org2"]},
                     {"label": "zorvit-asset"}, {"label": "zorvit-timeseries"},
                     {"label": "zorvit-analytics-catalog"}],
        "plans": [{"name": "Free", "service": "zorvit-uaa"},
                  {"name": "Tiered", "service": "zorvit-uaa"},
                  {"name": "Premium", "service": "zorvit-uaa"},
                  {"name": "Small", "service": "private-db"}] + standard,
        "service_instances": [
            managed("uaa-c", "zorvit-uaa", "Tiered"),
            managed("asset-2", "zorvit-asset", "Standard"),
            managed("uaa-a", "zorvit-uaa", "Free"),
            managed("ts-1", "zorvit-timeseries", "Standard"),
            managed("uaa-b", "zorvit-uaa", "Premium"),
            managed("asset-1", "zorvit-asset", "Standard"),
            managed("uaa-d", "zorvit-uaa", "Free"),
            managed("cat-1", "zorvit-analytics-catalog", "Standard"),
            {"name": "my-ups", "org": "org1", "space": "dev", "type": "user-provided"},
            managed("uaa-prod", "zorvit-uaa", "Free", space="prod"),
        ],
        "apps": [{"name": "app1", "org": "org1", "space": "dev"},
                 {"name": "app2", "org": "org1", "space": "dev"},
                 {"name": "app3", "org": "org1", "space": "dev"},
                 {"name": "prod-app", "org": "org1", "space": "prod"}],
    }


def page_count(items: int) -> int:
    """The pages `items` fill."""
    return -(-items // PAGE_SIZE)


def pages(first: str, count: int) -> list:
    """The `cf curl` argument lists that read a list of `count` pages: the
    first path as zorvit makes it, then each next page as the Cloud Controller
    links it (the same filters, its page size, the page's number)."""
    split = urllib.parse.urlsplit(first)
    query = dict(urllib.parse.parse_qsl(split.query))
    calls = [[first]]
    for number in range(2, count + 1):
        query.update(per_page=str(PAGE_SIZE), page=str(number))
        calls.append([f"{split.path}?{urllib.parse.urlencode(sorted(query.items()))}"])
    return calls


class V3TestCase(ZorvitTestCase):
    def guid(self, kind: str, name: str, key: str = "name") -> str:
        found = [item["guid"] for item in self.world[kind] if item.get(key) == name]
        self.assertEqual(len(found), 1, (kind, name))
        return found[0]

    def complete(self, *words):
        run = self.zorvit(*words, "--generate-bash-completion")
        self.assertEqual((run.stderr, run.status), ("", 0))
        return run.stdout

    def forget(self):
        """Starts afresh: no cached list, no cf call seen."""
        shutil.rmtree(self.home / ".zorvit" / "cf_lookup", ignore_errors=True)
        self.cf_log.unlink(missing_ok=True)


class CompletionOverPagesTest(V3TestCase):
    """org1/dev targeted on the paged world."""

    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(paged_world())
        self.write_cf_config(org="org1", space="dev")

    def plans_of(self, label, plans):
        """The calls that find the plans of the service `label` (its offering
        asked for by name, as no list of services is cached)."""
        org = self.guid("orgs", "org1")
        service = self.guid("services", label, key="label")
        return ([[f"/v3/service_offerings?names={label}&organization_guids={org}&per_page=5000"]] +
                pages(f"/v3/service_plans?service_offering_guids={service}"
                      f"&organization_guids={org}&per_page=5000", page_count(plans)))

    def instances_of(self, label, plans, instances):
        """The calls that find the instances in org1/dev of the service
        `label`: its plans, then one list of the instances of all of them."""
        plan_guids = ",".join(p["guid"] for p in self.world["plans"]
                              if p["service_guid"] == self.guid("services", label, key="label"))
        space = self.guid("spaces", "dev")
        return self.plans_of(label, plans) + pages(
            f"/v3/service_instances?space_guids={space}&type=managed"
            f"&service_plan_guids={plan_guids}&per_page=5000", page_count(instances))

    def test_every_kind_is_read_whole_over_its_pages(self):
        org1, org2, dev = (self.guid("orgs", "org1"), self.guid("orgs", "org2"),
                           self.guid("spaces", "dev"))
        orgs = pages("/v3/organizations?per_page=5000", 2)
        runtime = ["cs", "zorvit-analytics-runtime", "Free", "new-instance"]
        cases = [
            (["cf", "target", "-o"], "org1 org2 org3", orgs),
            (["cf", "login", "-o"], "org1 org2 org3", orgs),
            (["cf", "target", "-s"], "dev prod qa",
             pages(f"/v3/spaces?organization_guids={org1}&per_page=5000", 2)),
            (["cf", "target", "-o", "org2", "-s"], "test",
             orgs + pages(f"/v3/spaces?organization_guids={org2}&per_page=5000", 1)),
            (["cf", "push", "-s"], "cflinuxfs2 cflinuxfs3 cflinuxfs4",
             pages("/v3/stacks?per_page=5000", 2)),
            (["cf", "marketplace", "-s"],
             "zorvit-uaa zorvit-asset zorvit-timeseries zorvit-analytics-catalog",
             pages(f"/v3/service_offerings?organization_guids={org1}&per_page=5000", 2)),
            (["cs", "zorvit-uaa"], "Free Tiered Premium", self.plans_of("zorvit-uaa", 3)),
            (["si"], "uaa-c asset-2 uaa-a ts-1 uaa-b asset-1 uaa-d cat-1",
             pages(f"/v3/service_instances?space_guids={dev}&type=managed&per_page=5000", 4)),
            # A service's instances come in the order of its plans.
            (["uaa", "login"], "uaa-a uaa-d uaa-c uaa-b", self.instances_of("zorvit-uaa", 3, 4)),
            (["cs", "zorvit-acs", "Free", "new-instance"], "uaa-a uaa-d uaa-c uaa-b",
             self.instances_of("zorvit-uaa", 3, 4)),
            (runtime + ["uaa-a"], "asset-2 asset-1", self.instances_of("zorvit-asset", 1, 2)),
            (runtime + ["uaa-a", "asset-1"], "ts-1", self.instances_of("zorvit-timeseries", 1, 1)),
            (runtime + ["uaa-a", "asset-1", "ts-1"], "cat-1",
             self.instances_of("zorvit-analytics-catalog", 1, 1)),
            (["cf", "push"], "app1 app2 app3",
             pages(f"/v3/apps?space_guids={dev}&per_page=5000", 2)),
        ]
        for words, names, calls in cases:
            with self.subTest(words=words):
                self.forget()
                self.assertEqual(self.complete(*words).split(), names.split())
                self.assertEqual(self.cf_curl_calls(), calls)
                # Read whole, the list is cached: the next Tab asks nobody.
                self.assertEqual(self.complete(*words).split(), names.split())
                self.assertEqual(len(self.cf_curl_calls()), len(calls))


class ErrorAnswerTest(V3TestCase):
    """A list the Cloud Controller refuses, with a v3 error body or the
    router's plain-text 404 (`cf curl` exits 0 either way): nothing is
    offered and nothing cached, and commands fail as they always have."""

    ANSWERS = [("a v3 error", CC_ERROR.decode()), ("the router's 404", ROUTER_404.decode())]

    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(paged_world())
        self.write_cf_config(org="org1", space="dev")

    def refuse(self, key: str, answer: str):
        world = json.loads(json.dumps(self.world))
        world["failures"] = {key: {"stdout": answer, "exit": 0}}
        self.use_cf_world(world)

    def test_a_refused_list_offers_nothing(self):
        apps_page_2 = pages(f"/v3/apps?space_guids={self.guid('spaces', 'dev')}&per_page=5000",
                            2)[1][0]
        login_flags = "".join(flag + "\n" for flag in LOGIN_FLAGS)
        # The completion, the request refused, what is offered, the list not cached.
        cases = [
            (["cf", "target", "-o"], "/v3/organizations", "", "orgs"),
            (["cf", "push"], "/v3/apps", PUSH_PARAMETERS, "apps"),
            # A list whose second page is refused is no list either.
            (["cf", "push"], apps_page_2, PUSH_PARAMETERS, "apps"),
            (["uaa", "login"], "/v3/service_plans", login_flags, "plans-zorvit-uaa"),
            (["uaa", "login"], "/v3/service_instances", login_flags,
             "service-instances-zorvit-uaa"),
        ]
        for name, answer in self.ANSWERS:
            for words, key, stdout, uncached in cases:
                with self.subTest(name, words=words, key=key):
                    self.forget()
                    self.refuse(key, answer)
                    self.assertEqual(self.complete(*words), stdout)
                    asked = [call[0] for call in self.cf_curl_calls()]
                    self.assertTrue([p for p in asked if p == key or p.startswith(key + "?")],
                                    asked)
                    cached = [path.rsplit("/", 1)[-1] for path in cached_lists(self.home)]
                    self.assertNotIn(uncached, cached)

    def test_commands_fail_as_before(self):
        cases = [
            (["service-info", "uaa-a"], "/v3/service_instances",
             "FAILED\nUnique service instance uaa-a not found\n"),
            (["create-service", "zorvit-uaa", "Free", "new-uaa", "-a", "s"], "/v3/service_plans",
             "\nFAILED\nService plan not found\n"),
            (["uaa", "login", "uaa-a", "admin", "-s", "s"], "/v3/service_instances",
             "FAILED\nZorvit UAA service instance uaa-a not found\n"),
        ]
        for name, answer in self.ANSWERS:
            for words, key, stdout in cases:
                with self.subTest(name, words=words):
                    self.forget()
                    self.refuse(key, answer)
                    run = self.zorvit(*words)
                    self.assertEqual((run.stdout, run.stderr, run.status), (stdout, "", 1))
        self.assertEqual(self.cf_world()["events"], [])

    def test_a_refused_creation_shows_the_first_errors_detail(self):
        run = self.zorvit("create-service", "zorvit-uaa", "Free", "uaa-a", "-a", "s")
        self.assertEqual(run.stdout,
                         "\nCreating service instance uaa-a in org org1 / space dev as "
                         f"{USER}\nFAILED\nThe service instance name is taken: uaa-a\n")
        self.assertEqual((run.stderr, run.status), ("", 1))
        self.assertEqual(self.cf_world()["events"], [])


def old_entry(items, kind: str) -> str:
    """A list as zorvit wrote it before v3, fresh for an hour: each item's URL
    the v2 path of its resource."""
    expires = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(hours=1)
    return json.dumps({"Items": [{"Name": name, "GUID": guid, "URL": f"/v2/{kind}/{guid}"}
                                 for name, guid in items],
                       "Expires": expires.strftime("%Y-%m-%dT%H:%M:%S.%fZ")},
                      separators=(",", ":"))


class CacheWrittenBeforeV3Test(V3TestCase):
    """The sample world, org1/dev targeted, and the lists an earlier zorvit
    cached of it (same folders, same file names, v2 paths in the items)."""

    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        user_dir = self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER)
        org_dir = user_dir / h("org1")
        instances_dir = org_dir / h("dev") / "service-instances"

        def named(kind, names, key="name"):
            return [(n, self.guid(kind, n, key=key)) for n in names]

        uaa_plans = [(p["name"], p["guid"]) for p in self.world["plans"]
                     if p["service_guid"] == self.guid("services", "zorvit-uaa", key="label")]
        instances = named("service_instances", ["uaa-one", "uaa-two", "asset-one"])
        self.old_lists = {
            user_dir / "orgs": old_entry(named("orgs", ["org1", "org2"]), "organizations"),
            user_dir / "stacks": old_entry(named("stacks", ["cflinuxfs3", "cflinuxfs4"]), "stacks"),
            org_dir / "spaces": old_entry(named("spaces", ["dev", "prod"]), "spaces"),
            org_dir / "services": old_entry(
                named("services", ["zorvit-uaa", "zorvit-asset"], key="label"), "services"),
            org_dir / "plans-zorvit-uaa": old_entry(uaa_plans, "service_plans"),
            org_dir / h("dev") / "apps": old_entry(named("apps", ["app1", "app2"]), "apps"),
            instances_dir / "service-instances": old_entry(instances, "service_instances"),
            instances_dir / "service-instances-zorvit-uaa": old_entry(instances[:2],
                                                                      "service_instances"),
        }

    def write_old(self, *names):
        """Writes the old lists whose file names are `names` (all without any)."""
        for path, text in self.old_lists.items():
            if not names or path.name in names:
                path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
                path.write_text(text)
                path.chmod(0o600)

    def test_every_kind_is_read_with_no_cf_call_while_fresh(self):
        self.write_old()
        cases = [
            (["cf", "target", "-o"], "org1 org2"),
            (["cf", "target", "-s"], "dev prod"),
            (["cf", "push", "-s"], "cflinuxfs3 cflinuxfs4"),
            (["cs"], "zorvit-uaa zorvit-asset"),
            (["cs", "zorvit-uaa"], "Free Tiered"),
            (["si"], "uaa-one uaa-two asset-one"),
            (["uaa", "login"], "uaa-one uaa-two"),
            (["cf", "push"], "app1 app2"),
        ]
        for words, names in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(*words).split(), names.split())
        self.assertEqual(self.cf_calls(), [])

    def test_what_an_old_list_gives_is_asked_for_by_guid_on_v3(self):
        org1, dev = self.guid("orgs", "org1"), self.guid("spaces", "dev")
        uaa_plans = ",".join(p["guid"] for p in self.world["plans"]
                             if p["service_guid"] == self.guid("services", "zorvit-uaa",
                                                               key="label"))
        cases = [
            ("orgs", ["cf", "target", "-o", "org2", "-s"], "test",
             f"/v3/spaces?organization_guids={self.guid('orgs', 'org2')}&per_page=5000"),
            ("services", ["cs", "zorvit-uaa"], "Free Tiered",
             f"/v3/service_plans?service_offering_guids="
             f"{self.guid('services', 'zorvit-uaa', key='label')}"
             f"&organization_guids={org1}&per_page=5000"),
            ("plans-zorvit-uaa", ["uaa", "login"], "uaa-one uaa-two",
             f"/v3/service_instances?space_guids={dev}&type=managed"
             f"&service_plan_guids={uaa_plans}&per_page=5000"),
        ]
        for old, words, names, call in cases:
            with self.subTest(old=old):
                self.forget()
                self.write_old(old)
                self.assertEqual(self.complete(*words).split(), names.split())
                self.assertEqual(self.cf_curl_calls(), [[call]])


if __name__ == "__main__":
    unittest.main()
