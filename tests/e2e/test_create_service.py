"""`zorvit create-service`: the argument checks, each service's handler end to
end against the fake cf and a fake UAA over TLS (the Cloud Controller body,
the OAuth client set up, what the user sees), the failures, and completion."""
import json
import os
import re
import signal
import subprocess
import time
import unittest

from harness import BINARY, ZorvitTestCase, plain  # puts the fakes on the import path
from test_cf_command import API, USER, h

import uaa_server  # noqa: E402

ADMIN_SECRET = "admin-s3cret"
CLIENT_SECRET = "client-s3cret"
ORG, SPACE = "org1", "dev"
CREATING = f"Creating service instance %s in org {ORG} / space {SPACE} as {USER}"
# On a terminal, while the platform creates the instance: a dot a poll that found it still going.
WAITING = "Waiting for service instance %s to be created"

# What the brokers give the instances created of each service's plan.
NEW_CREDENTIALS = {
    "zorvit-acs": {"uri": "https://acs.example.com",
                   "zone": {"http-header-name": "Zorvit-Zone-Id", "http-header-value": "acs-1",
                            "oauth-scope": "zorvit-acs.zones.acs-1.user"}},
    "zorvit-asset": {"zone": {"oauth-scope": "zorvit-asset.zones.asset-1.user"}},
    "zorvit-timeseries": {
        "ingest": {"zone-token-scopes": ["timeseries.zones.ts-1.user",
                                         "timeseries.zones.ts-1.ingest"]},
        "query": {"zone-token-scopes": ["timeseries.zones.ts-1.user",
                                        "timeseries.zones.ts-1.query"]}},
    "zorvit-analytics-catalog": {"zone-oauth-scope": "analytics.zones.cat-1.user"},
    "zorvit-analytics-runtime": {"zone-oauth-scope": "analytics.zones.rt-1.user"},
    "zorvit-views": {"uri": "https://views.example.com"},
    "workflow": {"http-header-value": "z1"},
    "zorvit-uaa": {"uri": "https://new-uaa.example.com",
                   "issuerId": "https://new-uaa.example.com/oauth/token"},
}

# The client record create-service starts a new client from.
NEW_CLIENT = {"client_id": "my-client", "client_secret": CLIENT_SECRET,
              "scope": ["uaa.none", "openid"],
              "authorized_grant_types": ["authorization_code", "client_credentials",
                                         "refresh_token", "password"],
              "authorities": ["openid", "uaa.none", "uaa.resource"],
              "autoapprove": ["openid"]}
ACS_AUTHORITIES = ["acs.policies.read", "acs.policies.write", "acs.attributes.read",
                   "acs.attributes.write"]


def info(name: str, credentials) -> str:
    """What the closing steps print for the new instance."""
    return (f"Getting info for service instance {name}\n" +
            json.dumps(credentials, indent=2, sort_keys=True) + "\n")


class CreateServiceTestCase(ZorvitTestCase):
    """A space org1/dev with every platform service (one plan "Free" each), the
    zorvit-uaa instance my-uaa served by a fake UAA whose admin client may
    manage clients, a second UAA instance other-uaa, and instances of asset,
    timeseries and analytics catalog to depend on."""

    def setUp(self):
        super().setUp()
        self.uaa = uaa_server.FakeUaa().start()
        self.addCleanup(self.uaa.stop)
        self.uaa.add_client("admin", ADMIN_SECRET,
                            authorities=["clients.read", "clients.write", "clients.admin",
                                         "uaa.admin"])
        self.issuer = f"{self.uaa.url}/oauth/token"
        services = list(NEW_CREDENTIALS)
        self.world = self.use_cf_world({
            "orgs": [{"name": ORG}],
            "spaces": [{"name": SPACE, "org": ORG}],
            "services": [{"label": label} for label in services],
            "plans": [{"name": "Free", "service": label, "credentials": NEW_CREDENTIALS[label]}
                      for label in services],
            "service_instances": [
                self.instance("my-uaa", "zorvit-uaa",
                              {"uri": self.uaa.url, "issuerId": self.issuer}),
                self.instance("other-uaa", "zorvit-uaa",
                              {"uri": "https://other-uaa.example.com",
                               "issuerId": "https://other-uaa.example.com/oauth/token"}),
                self.instance("my-asset", "zorvit-asset", NEW_CREDENTIALS["zorvit-asset"]),
                self.instance("my-ts", "zorvit-timeseries", NEW_CREDENTIALS["zorvit-timeseries"]),
                self.instance("my-catalog", "zorvit-analytics-catalog",
                              NEW_CREDENTIALS["zorvit-analytics-catalog"]),
            ],
        })
        self.write_cf_config(org=ORG, space=SPACE)
        self.tmpdir = self.tmp / "tmp"
        self.tmpdir.mkdir()
        self.env["TMPDIR"] = str(self.tmpdir)

    @staticmethod
    def instance(name, label, credentials):
        return {"name": name, "space": SPACE, "service": label, "plan": "Free",
                "credentials": credentials}

    # --- Running and looking -------------------------------------------------

    def create(self, *args, **kwargs):
        return self.zorvit("create-service", *args, **kwargs)

    def create_on_terminal(self, *args, answers=()):
        """create-service on a pseudo-terminal, each answer typed once its
        question shows (so nothing is typed, and echoed, ahead of it)."""
        return self.zorvit_pty("create-service", *args, answers=answers, prompt="> ",
                               timeout=60)

    def ca(self):
        return ("--ca-cert", self.uaa.ca_file)

    def guid(self, name):
        world = self.cf_world()
        return next(i["guid"] for i in world["service_instances"] if i["name"] == name)

    def url_of(self, name):
        return f"/v3/service_instances/{self.guid(name)}"

    def created(self):
        """The creation events of service instances: (name, body as sent)."""
        return [(e["name"], e["body"]) for e in self.cf_world()["events"]
                if e["action"] == "create" and e["kind"] == "service_instances"]

    def body(self, name, plan_of, parameters):
        """The creation body of instance `name`, parameters being JSON text."""
        plan = next(p for p in self.world["plans"]
                    if p["name"] == "Free" and p["service_guid"] == next(
                        s["guid"] for s in self.world["services"] if s["label"] == plan_of))
        space = self.world["spaces"][0]["guid"]
        return (f'{{"type":"managed","name":{json.dumps(name)},"relationships":{{'
                f'"space":{{"data":{{"guid":"{space}"}}}},'
                f'"service_plan":{{"data":{{"guid":"{plan["guid"]}"}}}}}},'
                f'"parameters":{parameters}}}')

    def trusted(self, issuer=None):
        return f'{{"trustedIssuerIds":["{issuer or self.issuer}"]}}'

    def client_writes(self):
        """The client registrations written: (method, path, body)."""
        return [(r.method, r.path, r.json()) for r in self.uaa.requests
                if r.path.startswith("/oauth/clients") and r.method in ("POST", "PUT")]

    def token_requests(self):
        return self.uaa.requests_to("/oauth/token")

    def targets_file(self):
        return json.loads((self.home / ".zorvit" / "uaac.json").read_text())

    def store_login(self, instance="my-uaa", url=None, client="admin",
                    lifetime=uaa_server.TOKEN_LIFETIME):
        """Stores a client-credentials log-in of `client` to `instance` as
        current, as `uaa login` leaves it, its token expiring `lifetime`
        seconds from now."""
        token = self.uaa.issue_token(client, scopes=["clients.read", "clients.write"],
                                     lifetime=lifetime)
        claims = self.uaa.tokens[token]
        (self.home / ".zorvit").mkdir(mode=0o700, exist_ok=True)
        (self.home / ".zorvit" / "uaac.json").write_text(json.dumps([{
            "url": url or self.uaa.url, "cf_url": self.url_of(instance),
            "ca_cert": self.uaa.ca_file, "current": True,
            "contexts": {client: {"jti": claims["jti"], "client_id": client,
                                  "access_token": token, "token_type": "bearer",
                                  "scope": claims["scope"], "current": True}}}]))
        return token

    def assert_left_clean(self, *secrets):
        """No secret on any cf command line, every temporary app and binding
        deleted, no request body file left behind."""
        for args in self.cf_args():
            for secret in (ADMIN_SECRET, CLIENT_SECRET) + secrets:
                self.assertFalse(any(secret in arg for arg in args), args)
        world = self.cf_world()
        self.assertEqual([a["name"] for a in world["apps"]], [])
        self.assertEqual(world["bindings"], [])
        self.assertEqual(list(self.tmpdir.iterdir()), [])

    def assert_cache_refilled_with(self, name):
        lists = (self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER) / h(ORG) / h(SPACE) /
                 "service-instances")
        cached = json.loads((lists / "service-instances").read_text())
        self.assertIn(name, [item["Name"] for item in cached["Items"]])


    def current_target(self, token, name="my-uaa", client="admin"):
        """What the targets store prints for the current target and context
        (the token shortened to its end)."""
        rows = [("Target:", name), ("URL:", self.uaa.url), ("Client:", client),
                ("Access Token:", "..." + token[-min(8, len(token) // 2):])]
        width = max(len(label) for label, _ in rows) + 3
        return " " * width + "\n" + "".join(f"{label:<{width}}{value}\n" for label, value in rows)

    def stored_token(self):
        [target] = self.targets_file()
        return target["contexts"]["admin"]["access_token"]

    def client_lines(self, name="my-client", new=True, instance="my-uaa"):
        if new:
            return (f"Checking if client {name} exists on service instance {instance}\n"
                    f"Client {name} does not exist. It will be created with the required "
                    "authorities.\n")
        return (f"Checking if client {name} exists on service instance {instance}\n"
                f"Client {name} exists. The required authorities will be added to it.\n")

    def creation_lines(self, name, client="my-client", new=True, instance="my-uaa"):
        lines = f"\n{CREATING % name}\nOK\n"
        if client:
            verb = "Creating" if new else "Updating"
            lines += f"\n{verb} client {client} on Zorvit UAA instance {instance}\nOK\n"
        return lines


class AcsTest(CreateServiceTestCase):
    """zorvit-acs: the one handler that logs in to the UAA instance as admin."""

    ACS_CLIENT = dict(NEW_CLIENT, authorities=NEW_CLIENT["authorities"] + ACS_AUTHORITIES +
                      ["zorvit-acs.zones.acs-1.user"])

    def expected(self, token, name="my-acs", new=True):
        return ("\n" + self.current_target(token) + self.client_lines(new=new) +
                self.creation_lines(name, new=new) + "\n" +
                info(name, NEW_CREDENTIALS["zorvit-acs"]))

    def assert_first_acs_instance(self):
        token = self.stored_token()
        [login] = self.token_requests()
        self.assertEqual(login.form(), [("grant_type", "client_credentials")])
        self.assertEqual(self.created(),
                         [("my-acs", self.body("my-acs", "zorvit-acs", self.trusted()))])
        self.assertEqual(self.client_writes(), [("POST", "/oauth/clients", self.ACS_CLIENT)])
        self.assertEqual(self.targets_file(), [{
            "url": self.uaa.url, "cf_url": self.url_of("my-uaa"), "ca_cert": self.uaa.ca_file,
            "current": True, "contexts": {"admin": {
                "jti": self.uaa.tokens[token]["jti"], "client_id": "admin",
                "access_token": token, "token_type": "bearer",
                "scope": self.uaa.tokens[token]["scope"], "current": True}}}])
        # The UAA instance and the new instance, each read once (the final
        # print shows what was read for the client): two temporary apps, each
        # bound and removed again.
        read = [("create", "apps"), ("create", "bindings"), ("delete", "bindings"),
                ("delete", "apps")]
        kinds = [(e["action"], e["kind"]) for e in self.cf_world()["events"]]
        self.assertEqual(kinds, read + [("create", "service_instances")] + read)
        self.assert_left_clean()
        self.assert_cache_refilled_with("my-acs")
        return token

    def test_with_flags_logs_in_as_admin_and_creates_the_client(self):
        run = self.create("zorvit-acs", "Free", "my-acs", "my-uaa", "-a", ADMIN_SECRET,
                          "-c", "my-client", "-s", CLIENT_SECRET, *self.ca())
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        token = self.assert_first_acs_instance()
        self.assertEqual(run.stdout, self.expected(token))

    def test_on_a_terminal_everything_missing_is_asked_for(self):
        run = self.create_on_terminal(
            "zorvit-acs", "Free", "my-acs", "my-uaa", *self.ca(),
            answers=[ADMIN_SECRET, ADMIN_SECRET, "my-client", CLIENT_SECRET, CLIENT_SECRET])
        self.assertEqual(run.status, 0, run.stdout)
        token = self.assert_first_acs_instance()
        self.assertEqual(plain(run.stdout), self.expected(token).replace(
            "\n" + self.current_target(token),
            "\n\nAdmin Client Secret> \n\nVerify Admin Client Secret> \n" +
            self.current_target(token) + "\nClient ID> my-client\n", 1).replace(
            "required authorities.\n",
            "required authorities.\n\nClient Secret> \n\nVerify Client Secret> \n", 1).replace(
            CREATING % "my-acs" + "\n", CREATING % "my-acs" + "\n" + WAITING % "my-acs" + "\n"))
        # Names in the entity colour, OK in the success colour; secrets never echoed.
        self.assertIn("Creating service instance \x1b[36;1mmy-acs\x1b[0m in org "
                      "\x1b[36;1morg1\x1b[0m / space \x1b[36;1mdev\x1b[0m as "
                      "\x1b[36;1muser@example.com\x1b[0m\n"
                      "Waiting for service instance \x1b[36;1mmy-acs\x1b[0m to be created\n"
                      "\x1b[32;1mOK\x1b[0m\n", run.stdout)
        self.assertIn("Checking if client \x1b[36;1mmy-client\x1b[0m exists on service "
                      "instance \x1b[36;1mmy-uaa\x1b[0m\n", run.stdout)
        self.assertNotIn(ADMIN_SECRET, run.stdout)
        self.assertNotIn(CLIENT_SECRET, run.stdout)

    def test_a_stored_admin_login_is_reused_and_an_existing_client_extended_again(self):
        self.create("zorvit-acs", "Free", "my-acs", "my-uaa", "-a", ADMIN_SECRET,
                    "-c", "my-client", "-s", CLIENT_SECRET, *self.ca())
        token = self.stored_token()
        self.uaa.clear()
        run = self.create("zorvit-acs", "Free", "my-acs-2", "my-uaa", "-c", "my-client")
        self.assertEqual(run.stdout, self.expected(token, name="my-acs-2", new=False))
        self.assertEqual((run.stderr, run.status), ("", 0))
        self.assertEqual(self.token_requests(), [])
        # The record as the server holds it, the authorities appended once more.
        held = {k: v for k, v in self.ACS_CLIENT.items() if k != "client_secret"}
        self.assertEqual(self.client_writes(), [("PUT", "/oauth/clients/my-client", dict(
            held, resource_ids=["none"], lastModified=1700000000000,
            authorities=held["authorities"] + ACS_AUTHORITIES + ["zorvit-acs.zones.acs-1.user"]))])
        self.assert_left_clean()

    def test_an_expired_stored_admin_login_is_replaced_by_a_new_one(self):
        expired = self.store_login(lifetime=-600)
        run = self.create("zorvit-acs", "Free", "my-acs", "my-uaa", "-a", ADMIN_SECRET,
                          "-c", "my-client", "-s", CLIENT_SECRET, *self.ca())
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        token = self.assert_first_acs_instance()
        self.assertNotEqual(token, expired)
        self.assertEqual(run.stdout, self.expected(token))
        self.assertNotIn("bearer " + expired,
                         [r.header("Authorization") for r in self.uaa.requests])

    def test_a_refused_admin_secret_fails_before_anything_is_created(self):
        run = self.create("zorvit-acs", "Free", "my-acs", "my-uaa", "-a", "wrong",
                          "-c", "my-client", "-s", CLIENT_SECRET, *self.ca())
        self.assertEqual((run.stdout, run.status),
                         ("\nFAILED\nInvalid status response: 401\n", 1))
        self.assertEqual(self.created(), [])
        self.assertFalse((self.home / ".zorvit" / "uaac.json").exists())


class HandlersTest(CreateServiceTestCase):
    """The other handlers, with admin logged in to my-uaa beforehand."""

    def setUp(self):
        super().setUp()
        self.token = self.store_login()

    def add_client(self, **fields):
        return self.uaa.add_client("my-client", CLIENT_SECRET, **fields)

    def run_ok(self, *args):
        earlier = len(self.cf_world()["events"])
        run = self.create(*args)
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        self.assert_left_clean()
        # Each read makes and deletes an app and a binding, and waits for the
        # platform: no instance is read twice in a run.
        read = [e["service_instance_guid"] for e in self.cf_world()["events"][earlier:]
                if e["action"] == "create" and e["kind"] == "bindings"]
        self.assertEqual(len(read), len(set(read)), read)
        self.assert_cache_refilled_with(args[2])
        return run.stdout

    def test_asset_and_analytics_catalog_add_the_new_zone_scope_to_an_existing_client(self):
        cases = [("zorvit-asset", "zorvit-asset.zones.asset-1.user"),
                 ("zorvit-analytics-catalog", "analytics.zones.cat-1.user")]
        for service, scope in cases:
            with self.subTest(service=service):
                self.uaa.clear()
                self.add_client(scope=["openid"], authorities=["uaa.none", scope])
                name = f"new-{service}"
                stdout = self.run_ok(service, "Free", name, "my-uaa", "-c", "my-client")
                self.assertEqual(stdout, "\n" + self.client_lines(new=False) +
                                 self.creation_lines(name, new=False) + "\n" +
                                 info(name, NEW_CREDENTIALS[service]))
                self.assertEqual(self.created()[-1],
                                 (name, self.body(name, service, self.trusted())))
                # Held already, and sent again all the same.
                [(method, path, body)] = self.client_writes()
                self.assertEqual((method, path, body["authorities"], body["scope"]),
                                 ("PUT", "/oauth/clients/my-client",
                                  ["uaa.none", scope, scope], ["openid"]))

    def test_timeseries_authorises_ingest_then_query(self):
        stdout = self.run_ok("zorvit-timeseries", "Free", "new-ts", "my-uaa",
                             "-c", "my-client", "-s", CLIENT_SECRET)
        self.assertEqual(stdout, "\n" + self.client_lines() + self.creation_lines("new-ts") +
                         "\n" + info("new-ts", NEW_CREDENTIALS["zorvit-timeseries"]))
        self.assertEqual(self.created(),
                         [("new-ts", self.body("new-ts", "zorvit-timeseries", self.trusted()))])
        self.assertEqual(self.client_writes(), [("POST", "/oauth/clients", dict(
            NEW_CLIENT, authorities=NEW_CLIENT["authorities"] + [
                "timeseries.zones.ts-1.user", "timeseries.zones.ts-1.ingest",
                "timeseries.zones.ts-1.user", "timeseries.zones.ts-1.query"]))])
        # The SCIM requests carry the stored token.
        self.assertEqual({r.header("Authorization") for r in self.uaa.requests},
                         {f"bearer {self.token}"})

    def test_workflow_passes_an_existing_clients_secret_and_adds_its_zone(self):
        self.add_client(scope=["openid"], authorities=["uaa.none"])
        stdout = self.run_ok("workflow", "Free", "new-wf", "my-uaa",
                             "-c", "my-client", "-s", CLIENT_SECRET)
        self.assertEqual(stdout, "\n" + self.client_lines(new=False) +
                         self.creation_lines("new-wf", new=False) + "\n" +
                         info("new-wf", NEW_CREDENTIALS["workflow"]))
        self.assertEqual(self.created(), [("new-wf", self.body("new-wf", "workflow", (
            f'{{"trustedIssuerIds":["{self.issuer}"],"clientId":"my-client",'
            f'"clientSecret":"{CLIENT_SECRET}"}}')))])
        [(method, _, body)] = self.client_writes()
        self.assertEqual((method, body["scope"], body["authorities"]),
                         ("PUT", ["openid", "azuqua.zones.read"],
                          ["uaa.none", "azuqua.zones.z1.user"]))

    def test_an_extended_client_keeps_what_the_record_does_not_model(self):
        self.add_client(scope=["openid"], authorities=["uaa.none"], autoapprove=True,
                        allowedproviders=["uaa", "ldap"], **{"x-custom": {"n": [1, None]}})
        self.run_ok("workflow", "Free", "new-wf", "my-uaa", "-c", "my-client", "-s", CLIENT_SECRET)
        [put] = self.uaa.requests_to("/oauth/clients/my-client", "PUT")
        self.assertEqual(put.body, (
            '{"client_id":"my-client","scope":["openid","azuqua.zones.read"],'
            '"resource_ids":["none"],"authorized_grant_types":["client_credentials","password"],'
            '"authorities":["uaa.none","azuqua.zones.z1.user"],"autoapprove":true,'
            '"allowedproviders":["uaa","ldap"],"x-custom":{"n":[1,null]},'
            '"lastModified":1700000000000}'))

    def test_analytics_runtime_without_dependent_services(self):
        stdout = self.run_ok("zorvit-analytics-runtime", "Free", "new-rt", "my-uaa",
                             "-c", "my-client", "-s", CLIENT_SECRET)
        self.assertEqual(stdout, "\n" + self.client_lines() + self.creation_lines("new-rt") +
                         "\n" + info("new-rt", NEW_CREDENTIALS["zorvit-analytics-runtime"]))
        self.assertEqual(self.created(), [("new-rt", self.body(
            "new-rt", "zorvit-analytics-runtime",
            f'{{"trustedIssuerIds":["{self.issuer}"],"dependentServices":{{}},'
            f'"trustedClientCredential":{{}}}}'))])
        self.assertEqual(self.client_writes(), [("POST", "/oauth/clients", dict(
            NEW_CLIENT, authorities=NEW_CLIENT["authorities"] + ["analytics.zones.rt-1.user"]))])

    def test_analytics_runtime_with_dependent_services_trusts_an_existing_client(self):
        zones = {"zorvitAssetZoneId": self.guid("my-asset"),
                 "zorvitTimeseriesZoneId": self.guid("my-ts"),
                 "zorvitAnalyticsCatalogZoneId": self.guid("my-catalog")}
        cases = [(["my-asset"], ["zorvitAssetZoneId"]),
                 (["my-asset", "my-ts", "my-catalog"], list(zones))]
        for number, (dependents, members) in enumerate(cases):
            with self.subTest(dependents=dependents):
                self.uaa.clear()
                self.add_client(authorities=["uaa.none"])
                name = f"rt-{number}"
                self.run_ok("zorvit-analytics-runtime", "Free", name, "my-uaa", *dependents,
                            "-c", "my-client", "-s", CLIENT_SECRET)
                dependent = ",".join(f'"{m}":"{zones[m]}"' for m in members)
                self.assertEqual(self.created()[-1], (name, self.body(
                    name, "zorvit-analytics-runtime",
                    f'{{"trustedIssuerIds":["{self.issuer}"],"dependentServices":{{{dependent}}},'
                    f'"trustedClientCredential":{{"clientId":"my-client",'
                    f'"clientSecret":"{CLIENT_SECRET}"}}}}')))
                [(method, _, body)] = self.client_writes()
                self.assertEqual((method, body["authorities"]),
                                 ("PUT", ["uaa.none", "analytics.zones.rt-1.user"]))

    def test_the_secret_of_an_existing_client_is_asked_for_when_dependents_need_it(self):
        self.add_client(authorities=["uaa.none"])
        run = self.create_on_terminal(
            "zorvit-analytics-runtime", "Free", "rt", "my-uaa", "my-asset", "-c", "my-client",
            answers=[CLIENT_SECRET, CLIENT_SECRET])
        self.assertEqual(run.status, 0, run.stdout)
        self.assertIn(self.client_lines(new=False) +
                      "\nClient Secret> \n\nVerify Client Secret> \n\n" + CREATING % "rt",
                      plain(run.stdout))
        self.assertIn(f'"clientSecret":"{CLIENT_SECRET}"', self.created()[0][1])

    def test_views_sets_up_no_client(self):
        (self.home / ".zorvit" / "uaac.json").unlink()
        stdout = self.run_ok("zorvit-views", "Free", "new-views", "my-uaa", "-c", "ignored")
        self.assertEqual(stdout, "\n" + self.creation_lines("new-views", client=None) + "\n" +
                         info("new-views", NEW_CREDENTIALS["zorvit-views"]))
        self.assertEqual(self.created(),
                         [("new-views", self.body("new-views", "zorvit-views", self.trusted()))])
        self.assertEqual(self.uaa.requests, [])

    def test_uaa_with_its_admin_secret_asks_nothing(self):
        stdout = self.run_ok("zorvit-uaa", "Free", "new-uaa", "-a", ADMIN_SECRET)
        # No empty line before the creation: there was nothing to check before it.
        self.assertEqual(stdout, self.creation_lines("new-uaa", client=None) + "\n" +
                         info("new-uaa", NEW_CREDENTIALS["zorvit-uaa"]))
        self.assertEqual(self.created(), [("new-uaa", self.body(
            "new-uaa", "zorvit-uaa", f'{{"adminClientSecret":"{ADMIN_SECRET}"}}'))])
        self.assertEqual(self.uaa.requests, [])

        # The plan, the creation followed through its job, the new instance
        # found by name, the space's instances read again for the cache, then
        # the new instance's credentials through a throw-away binding.
        world = self.cf_world()
        org, space = world["orgs"][0]["guid"], world["spaces"][0]["guid"]
        offering = next(s["guid"] for s in world["services"] if s["label"] == "zorvit-uaa")
        [job] = [job["guid"] for job in world["jobs"]
                 if job["operation"] == "service_instance.create"]
        calls = self.cf_curl_calls()
        self.assertEqual(calls[:6], [
            [f"/v3/service_offerings?names=zorvit-uaa&organization_guids={org}&per_page=5000"],
            [f"/v3/service_plans?service_offering_guids={offering}&organization_guids={org}"
             "&per_page=5000"],
            ["-i", "/v3/service_instances", "-X", "POST", "-d", calls[2][-1]],
            [f"/v3/jobs/{job}"],
            [f"/v3/service_instances?space_guids={space}&type=managed&names=new-uaa"
             "&per_page=5000"],
            [f"/v3/service_instances?space_guids={space}&type=managed&per_page=5000"],
        ])
        [post] = [c for c in self.cf_calls() if c["args"][1:3] == ["-i", "/v3/service_instances"]]
        self.assertEqual(post["body_file_mode"], "0o600")
        self.assertEqual(calls[6][:2], ["-i", "/v3/apps"])
        [bound] = [e for e in world["events"]
                   if e["kind"] == "bindings" and e["action"] == "create"]
        self.assertEqual(bound["service_instance_guid"], self.guid("new-uaa"))

    def test_uaa_asks_for_the_new_admin_secret_twice(self):
        run = self.create_on_terminal(
            "zorvit-uaa", "Free", "new-uaa",
            answers=["one", "two", ADMIN_SECRET, ADMIN_SECRET])
        self.assertEqual(run.status, 0, run.stdout)
        self.assertTrue(plain(run.stdout).startswith(
            "\n" + "\nAdmin Client Secret> \n\nVerify Admin Client Secret> \n" * 2 +
            CREATING % "new-uaa" + "\n" + WAITING % "new-uaa" + "\nOK\n"), run.stdout)
        self.assertIn(f'"adminClientSecret":"{ADMIN_SECRET}"', self.created()[0][1])


class CreationJobTest(CreateServiceTestCase):
    """The platform creates a managed instance in a job: create-service
    waits for its end, and runs nothing after the creation unless it completed."""

    def setUp(self):
        super().setUp()
        self.store_login()

    def with_world(self, **changes):
        world = self.cf_world()
        world.update(changes)
        self.use_cf_world(world)

    def creation_job(self):
        return next(job for job in self.cf_world()["jobs"]
                    if job["operation"] == "service_instance.create")

    def calls_after_the_creation(self):
        """The cf curl paths asked for after the instance's creation request."""
        paths = [args[1] if args[0] == "-i" else args[0] for args in self.cf_curl_calls()]
        return paths[paths.index("/v3/service_instances") + 1:]

    def test_a_running_creation_is_waited_for(self):
        # Every job answers PROCESSING, then POLLING, then COMPLETE.
        printed = self.creation_lines("new-uaa", client=None) + "\n" + info(
            "new-uaa", NEW_CREDENTIALS["zorvit-uaa"])
        runs = [
            ("piped", lambda *args: self.create(*args), printed),
            # A dot for each poll that found the instance still being created.
            ("terminal", self.create_on_terminal, printed.replace(
                "\nOK\n", "\n" + WAITING % "new-uaa" + "..\nOK\n", 1)),
        ]
        for where, run_it, expected in runs:
            with self.subTest(where):
                self.use_cf_world({**self.world, "job_polls": 2})
                self.cf_log.unlink(missing_ok=True)
                run = run_it("zorvit-uaa", "Free", "new-uaa", "-a", ADMIN_SECRET)
                self.assertEqual((plain(run.stdout), run.stderr, run.status), (expected, "", 0))
                job = self.creation_job()
                space = self.world["spaces"][0]["guid"]
                # Polled to its end; only then is the new instance looked for.
                self.assertEqual(self.calls_after_the_creation()[:4], [
                    f"/v3/jobs/{job['guid']}"] * 3 + [
                    f"/v3/service_instances?space_guids={space}&type=managed&names=new-uaa"
                    "&per_page=5000"])
                self.assertEqual(self.created(), [("new-uaa", self.body(
                    "new-uaa", "zorvit-uaa", f'{{"adminClientSecret":"{ADMIN_SECRET}"}}'))])
                self.assert_left_clean()
                self.assert_cache_refilled_with("new-uaa")

    def test_a_failed_creation_stops_the_command(self):
        # The broker refuses: the job ends FAILED with its errors.
        world = self.cf_world()
        next(p for p in world["plans"] if p["service_guid"] == next(
            s["guid"] for s in world["services"] if s["label"] == "zorvit-timeseries")
             )["provision_error"] = "no capacity"
        self.use_cf_world(world)
        run = self.create("zorvit-timeseries", "Free", "new-ts", "my-uaa", "-c", "my-client",
                          "-s", CLIENT_SECRET)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            "\n" + self.client_lines() + f"\n{CREATING % 'new-ts'}\nFAILED\n"
            "provision could not be completed: Service broker error: no capacity\n", "", 1))
        # Nothing after the wait: no look-up, no binding, no client.
        self.assertEqual(self.calls_after_the_creation(),
                         [f"/v3/jobs/{self.creation_job()['guid']}"])
        self.assertEqual(self.client_writes(), [])
        self.assertEqual([name for name, _ in self.created()], ["new-ts"])
        self.assert_left_clean()

    def test_a_job_that_cannot_be_read_says_how_to_follow_up(self):
        self.with_world(failures={"/v3/jobs/*": {"method": "GET", "exit": 1, "stderr": ""}})
        run = self.create("zorvit-uaa", "Free", "new-uaa", "-a", ADMIN_SECRET)
        job = f"/v3/jobs/{self.creation_job()['guid']}"
        # Three polls running, then nothing more.
        self.assertEqual(self.calls_after_the_creation(), [job] * 3)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"\n{CREATING % 'new-uaa'}\nFAILED\nThe job {job} could not be read: "
            'follow it up with "cf service new-uaa"\n', "", 1))
        self.assert_left_clean()

    def interrupted(self, prepare, ready):
        """create-service of zorvit-uaa piped as a terminal's foreground job,
        SIGINT sent to the job once `ready()`; what it printed and its status."""
        prepare()
        process = subprocess.Popen(
            [BINARY, "create-service", "zorvit-uaa", "Free", "new-uaa", "-a", ADMIN_SECRET],
            env=self.env, cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(process.wait)
        deadline = time.time() + 30
        while not ready() and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(ready(), "the creation's job was never polled")
        os.killpg(process.pid, signal.SIGINT)
        stdout, stderr = process.communicate(timeout=60)
        return stdout.decode(), stderr.decode(), process.returncode

    def test_ctrl_c_while_waiting_says_how_to_follow_up(self):
        stopped = ("Stopped waiting: service instance new-uaa is still being created in the "
                   'platform; follow it up with "cf service new-uaa"\n')
        mark = self.tmp / "polling"

        def polled_once():
            jobs = self.cf_world()["jobs"]
            return bool(jobs) and jobs[0]["polls"] == 1

        cases = [
            # Between two polls: the first found the instance still being created.
            ("between polls", lambda: self.with_world(job_polls=1), polled_once),
            # While a poll stands still.
            ("during a poll", lambda: self.with_world(hangs={"/v3/jobs/*": {
                "method": "GET", "when": "before", "mark": str(mark)}}), mark.exists),
        ]
        for why, prepare, ready in cases:
            with self.subTest(why):
                self.use_cf_world(self.world)
                self.cf_log.unlink(missing_ok=True)
                self.assertEqual(self.interrupted(prepare, ready), (
                    self.creation_lines("new-uaa", client=None).replace("OK\n", stopped),
                    "", 130))
                # One poll, and nothing after it.
                self.assertEqual(self.calls_after_the_creation(),
                                 [f"/v3/jobs/{self.creation_job()['guid']}"])
                self.assertEqual([name for name, _ in self.created()], ["new-uaa"])
                self.assert_left_clean()

    def test_ctrl_c_typed_on_a_terminal_stops_the_wait(self):
        self.with_world(job_polls=1)
        run = self.zorvit_pty("create-service", "zorvit-uaa", "Free", "new-uaa", "-a",
                              ADMIN_SECRET, answers=["\x03"], prompt="created.", timeout=60)
        self.assertEqual(run.status, 130, run.stdout)
        # The terminal echoes the Ctrl-C (and the line typed after it) itself.
        self.assertEqual(re.sub(r"(\^C|\n)+", "\n", plain(run.stdout)),
                         f"\n{CREATING % 'new-uaa'}\n{WAITING % 'new-uaa'}.\n"
                         "Stopped waiting: service instance new-uaa is still being created in the "
                         'platform; follow it up with "cf service new-uaa"\n')
        self.assertEqual(self.calls_after_the_creation(),
                         [f"/v3/jobs/{self.creation_job()['guid']}"])
        self.assert_left_clean()


class FailuresTest(CreateServiceTestCase):
    def setUp(self):
        super().setUp()
        self.store_login()

    def assert_fails(self, args, stdout, created=()):
        run = self.create(*args)
        self.assertEqual((run.stdout, run.stderr, run.status), (stdout, "", 1))
        self.assertEqual([name for name, _ in self.created()], list(created))
        self.assert_left_clean()

    def test_argument_counts_come_before_the_registry(self):
        help_text = self.zorvit("help", "create-service").stdout
        for args in (["zorvit-acs", "Free"], ["zorvit-acs", "Free", "my-acs"],
                     ["other-service", "Free", "inst"], ["zorvit-uaa", "Free"], []):
            with self.subTest(args=args):
                run = self.create(*args)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("Incorrect Usage\n\n" + help_text, "Incorrect Usage\n", 1))
        self.assertEqual(self.cf_calls(), [])

    def test_services_without_a_handler(self):
        for service in ("other-service", "Zorvit-ACS"):
            with self.subTest(service=service):
                run = self.create(service, "Free", "inst", "my-uaa")
                self.assertEqual(
                    (run.stdout, run.stderr, run.status),
                    (f"FAILED\nNo handler found for service '{service}'\n", "", 1))
        self.assertEqual(self.cf_calls(), [])

    def test_failures_before_anything_is_created(self):
        cases = [
            (["zorvit-acs", "Basic", "my-acs", "my-uaa"], "Service plan not found"),
            (["zorvit-asset", "Free", "a", "nope"], "Zorvit UAA service instance nope not found"),
            (["zorvit-asset", "Free", "a", "other-uaa", "-c", "my-client"],
             "Incorrect target UAA, should be other-uaa"),
            (["zorvit-analytics-runtime", "Free", "rt", "my-uaa", "my-asset", "nope",
              "-c", "my-client", "-s", CLIENT_SECRET],
             "Zorvit Timeseries service instance nope not found"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                run = self.create(*args)
                self.assertEqual((run.stderr, run.status), ("", 1))
                self.assertTrue(run.stdout.endswith(f"\nFAILED\n{message}\n"), run.stdout)
                self.assertEqual(self.created(), [])
                self.assert_left_clean()

    def test_an_empty_uri_or_issuer_fails_like_a_missing_one(self):
        cases = [
            ("issuerId", ["zorvit-asset", "Free", "a", "my-uaa", "-c", "my-client",
                          "-s", CLIENT_SECRET]),
            ("uri", ["zorvit-acs", "Free", "a", "my-uaa", "-a", ADMIN_SECRET, "-c", "my-client",
                     "-s", CLIENT_SECRET]),
        ]
        for member, args in cases:
            for value in ("", None):
                with self.subTest(member=member, value=value):
                    world = self.cf_world()
                    uaa = next(i for i in world["service_instances"] if i["name"] == "my-uaa")
                    uaa["credentials"] = {"uri": self.uaa.url, "issuerId": self.issuer}
                    if value is None:
                        del uaa["credentials"][member]
                    else:
                        uaa["credentials"][member] = value
                    self.use_cf_world(world)
                    self.uaa.clear()
                    run = self.create(*args)
                    self.assertEqual((run.stderr, run.status), ("", 1))
                    self.assertTrue(run.stdout.endswith(
                        "\nFAILED\nThe credentials of service instance my-uaa hold no text at "
                        f'"{member}"\n'), run.stdout)
                    self.assertEqual(self.created(), [])
                    self.assertEqual(self.client_writes(), [])
                    self.assertEqual(self.token_requests(), [])
                    self.assert_left_clean()

    def test_a_refused_client_read_fails_with_the_servers_reason(self):
        self.uaa.inject("/oauth/clients/my-client", status=401, method="GET",
                        body={"error": "unauthorized", "error_description": "Bad credentials"})
        self.assert_fails(["zorvit-asset", "Free", "a", "my-uaa", "-c", "my-client"],
                          "\nChecking if client my-client exists on service instance my-uaa\n"
                          "FAILED\nInvalid status response: 401. Bad credentials\n")

    def test_dependent_services_need_an_existing_client(self):
        self.assert_fails(
            ["zorvit-analytics-runtime", "Free", "rt", "my-uaa", "my-asset",
             "-c", "my-client", "-s", CLIENT_SECRET],
            "\n" + self.client_lines() +
            "FAILED\nA trusted client is required for the dependent services\n")
        self.assertEqual(self.client_writes(), [])

    def test_a_name_with_quotation_marks_is_sent_as_a_json_string(self):
        name = 'my "quoted" \\ views'
        run = self.create("zorvit-views", "Free", name, "my-uaa")
        self.assertEqual(run.status, 0, run.stdout)
        [(created, body)] = self.created()
        self.assertEqual(created, name)
        self.assertEqual(body, self.body(name, "zorvit-views", self.trusted()))
        self.assertIn(r'"name":"my \"quoted\" \\ views"', body)

    def test_a_refusal_of_the_cloud_controller_is_shown_as_it_came(self):
        self.assert_fails(["zorvit-views", "Free", "my-asset", "my-uaa"],
                          f"\n\n{CREATING % 'my-asset'}\nFAILED\n"
                          "The service instance name is taken: my-asset\n")

    def test_credentials_without_the_needed_value_stop_after_the_creation(self):
        world = self.cf_world()
        for plan in world["plans"]:
            plan["credentials"] = {"zone": {"oauth-scope": 7}}
        self.use_cf_world(world)
        self.assert_fails(
            ["zorvit-asset", "Free", "new-asset", "my-uaa", "-c", "my-client",
             "-s", CLIENT_SECRET],
            "\n" + self.client_lines() + f"\n{CREATING % 'new-asset'}\nOK\nFAILED\n"
            "The credentials of service instance new-asset hold no text at "
            '"zone/oauth-scope"\n', created=["new-asset"])
        self.assertEqual(self.client_writes(), [])


class CompletionTest(CreateServiceTestCase):
    FLAGS = ["--admin-secret", "-a", "--client-id", "-c", "--client-secret", "-s",
             "--skip-ssl-validation", "--ca-cert"]

    def test_each_argument_offers_its_candidates(self):
        runtime = "zorvit-analytics-runtime"
        cases = [
            ([], list(NEW_CREDENTIALS)),
            (["zorvit-acs"], ["Free"]),
            (["no-such-service"], self.FLAGS),
            (["zorvit-acs", "Free"], ["Enter: NAME_FOR_NEW_SERVICE_INSTANCE", "_"]),
            (["zorvit-acs", "Free", "new"], ["my-uaa", "other-uaa"]),
            (["zorvit-uaa", "Free", "new"], self.FLAGS),
            (["zorvit-acs", "Free", "new", "my-uaa"], self.FLAGS),
            ([runtime, "Free", "new", "my-uaa"], ["my-asset"]),
            ([runtime, "Free", "new", "my-uaa", "a"], ["my-ts"]),
            ([runtime, "Free", "new", "my-uaa", "a", "t"], ["my-catalog"]),
            ([runtime, "Free", "new", "my-uaa", "a", "t", "c"], self.FLAGS),
            (["zorvit-acs", "Free", "new", "my-uaa", "-c", "myclient"],
             [f for f in self.FLAGS if f not in ("-c", "--client-id")]),
        ]
        for words, lines in cases:
            with self.subTest(words=words):
                run = self.create(*words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("".join(line + "\n" for line in lines), "", 0))

    def test_a_runtime_with_no_asset_instance_is_offered_the_flags(self):
        world = self.cf_world()
        world["service_instances"] = [i for i in world["service_instances"]
                                      if i["name"] != "my-asset"]
        self.use_cf_world(world)
        run = self.create("zorvit-analytics-runtime", "Free", "new", "my-uaa",
                          "--generate-bash-completion")
        self.assertEqual(run.stdout, "".join(f + "\n" for f in self.FLAGS))


if __name__ == "__main__":
    unittest.main()
