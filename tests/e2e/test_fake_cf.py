"""The fake `cf` stands in for the real tool in every end-to-end test: these
checks hold it to what the Cloud Foundry tool and its Cloud Controller do."""
import base64
import json
import subprocess
import unittest

import harness
from harness import ZorvitTestCase, sample_cf_world


def claims_of(token: str) -> dict:
    payload = token.split(".")[1]
    return json.loads(base64.urlsafe_b64decode(payload + "=" * (-len(payload) % 4)))


class FakeCfTestCase(ZorvitTestCase):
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


class CurlTest(FakeCfTestCase):
    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(sample_cf_world())
        self.org1 = self.world["orgs"][0]
        self.dev = self.world["spaces"][0]

    def test_lists_and_resources_look_like_the_cloud_controller(self):
        body = self.curl_json("/v2/organizations")
        self.assertEqual((body["total_results"], body["total_pages"], body["prev_url"],
                          body["next_url"]), (2, 1, None, None))
        first = body["resources"][0]
        self.assertEqual(first["metadata"]["guid"], self.org1["guid"])
        self.assertEqual(first["metadata"]["url"], f"/v2/organizations/{self.org1['guid']}")
        self.assertEqual(first["entity"]["name"], "org1")
        self.assertEqual([r["entity"]["name"] for r in
                          self.curl_json(f"/v2/organizations/{self.org1['guid']}/spaces")["resources"]],
                         ["dev", "prod"])
        services = self.curl_json(f"/v2/organizations/{self.org1['guid']}/services")["resources"]
        self.assertEqual([s["entity"]["label"] for s in services], ["zorvit-uaa", "zorvit-asset"])
        self.assertNotIn("name", services[0]["entity"])
        single = self.curl_json(f"/v2/spaces/{self.dev['guid']}")
        self.assertEqual(single["entity"]["name"], "dev")

    def test_query_filters_and_paging(self):
        org_url = f"/v2/organizations/{self.org1['guid']}"
        uaa = self.curl_json(f"{org_url}/services?q=label:zorvit-uaa")["resources"]
        self.assertEqual([s["entity"]["label"] for s in uaa], ["zorvit-uaa"])
        plans = self.curl_json(f"{uaa[0]['metadata']['url']}/service_plans")["resources"]
        self.assertEqual([p["entity"]["name"] for p in plans], ["Free", "Tiered"])
        space_url = f"/v2/spaces/{self.dev['guid']}"
        by_plan = self.curl_json(
            f"{space_url}/service_instances?q=service_plan_guid:{plans[1]['metadata']['guid']}")
        self.assertEqual([i["entity"]["name"] for i in by_plan["resources"]], ["uaa-two"])
        # Query values arrive percent-encoded.
        self.assertEqual(self.curl_json(f"{space_url}/service_instances?q=name:no+such")
                         ["resources"], [])
        self.assertEqual(self.curl_json(f"{space_url}/service_instances?q=name%3Auaa-one")
                         ["total_results"], 1)
        page = self.curl_json("/v2/stacks?results-per-page=1")
        self.assertEqual((page["total_results"], page["total_pages"], len(page["resources"])),
                         (2, 2, 1))
        self.assertIn("page=2", page["next_url"])

    def test_errors_come_as_bodies_with_exit_status_zero(self):
        cases = [
            ("/v2/nothing", "CF-NotFound", "Unknown request"),
            ("/v2/apps/missing-guid", "CF-AppNotFound", "The app could not be found: missing-guid"),
            ("/v2/organizations?q=bogus:x", "CF-BadQueryParameter", None),
        ]
        for path, code, description in cases:
            body = self.curl_json(path)
            self.assertEqual(body["error_code"], code, path)
            self.assertIsInstance(body["code"], int)
            if description:
                self.assertEqual(body["description"], description)

    def test_creations_and_deletions_change_the_world(self):
        # The quotes around the data are trimmed as the real tool trims them.
        body = f'\'{{"name":"tmp-app","space_guid":"{self.dev["guid"]}","memory": 1,"instances": 1}}\''
        app = self.curl_json("/v2/apps", "-X", "POST", "-d", body)
        self.assertEqual((app["entity"]["name"], app["entity"]["memory"]), ("tmp-app", 1))
        self.assertEqual(app["metadata"]["url"], f"/v2/apps/{app['metadata']['guid']}")
        instance = next(i for i in self.world["service_instances"] if i["name"] == "uaa-one")
        binding = self.curl_json(
            "/v2/service_bindings", "-d",
            f'\'{{"service_instance_guid":"{instance["guid"]}","app_guid":"{app["metadata"]["guid"]}"}}\'')
        self.assertEqual(binding["entity"]["credentials"], instance["credentials"])
        self.assertEqual([a["name"] for a in self.cf_world()["apps"]], ["app1", "app2", "tmp-app"])

        for url in (binding["metadata"]["url"], app["metadata"]["url"]):
            run = self.cf("curl", url, "-X", "DELETE")
            self.assertEqual((run.stdout, run.status), ("", 0))
        world = self.cf_world()
        self.assertEqual([a["name"] for a in world["apps"]], ["app1", "app2"])
        self.assertEqual(world["bindings"], [])
        self.assertEqual([(e["action"], e["kind"]) for e in world["events"]],
                         [("create", "apps"), ("create", "bindings"), ("delete", "bindings"),
                          ("delete", "apps")])

    def test_bad_creations_answer_errors(self):
        space = self.dev["guid"]
        cases = [
            ("/v2/apps", "not json", "CF-MessageParseError"),
            ("/v2/apps", f'{{"name":"app1","space_guid":"{space}"}}', "CF-AppNameTaken"),
            ("/v2/service_bindings", '{"service_instance_guid":"x","app_guid":"y"}',
             "CF-ServiceInstanceNotFound"),
            ("/v2/service_instances?accepts_incomplete=true",
             f'{{"name":"uaa-one","space_guid":"{space}","service_plan_guid":"'
             f'{self.world["plans"][0]["guid"]}","parameters":{{}}}}', "CF-ServiceInstanceNameTaken"),
        ]
        for path, body, code in cases:
            self.assertEqual(self.curl_json(path, "-X", "POST", "-d", f"'{body}'")["error_code"],
                             code, path)

    def test_a_service_instance_is_created_with_its_parameters(self):
        plan = self.world["plans"][0]
        body = (f'{{"name":"new-uaa","space_guid":"{self.dev["guid"]}","service_plan_guid":'
                f'"{plan["guid"]}","parameters":{{"adminClientSecret":"s"}}}}')
        made = self.curl_json("/v2/service_instances?accepts_incomplete=true", "-X", "POST",
                              "-d", f"'{body}'")
        self.assertEqual(made["entity"]["name"], "new-uaa")
        event = self.cf_world()["events"][-1]
        self.assertEqual((event["kind"], event["parameters"]),
                         ("service_instances", {"adminClientSecret": "s"}))

    def test_a_binding_without_credentials_has_no_credentials_member(self):
        world = sample_cf_world()
        world["service_instances"][0]["credentials"] = None
        self.world = self.use_cf_world(world)
        app = self.curl_json("/v2/apps", "-d",
                             f'\'{{"name":"a","space_guid":"{self.world["spaces"][0]["guid"]}"}}\'')
        binding = self.curl_json("/v2/service_bindings", "-d", json.dumps(
            {"service_instance_guid": self.world["service_instances"][0]["guid"],
             "app_guid": app["metadata"]["guid"]}))
        self.assertNotIn("credentials", binding["entity"])

    def test_failures_are_injected_per_path(self):
        world = sample_cf_world()
        world["failures"] = {
            "/v2/stacks": {"exit": 1},
            "/v2/organizations": {"stdout": "<html>Bad Gateway</html>"},
            "/v2/apps": {"method": "POST", "stdout": {"error_code": "CF-X", "description": "no"}},
        }
        self.use_cf_world(world)
        failed = self.cf("curl", "/v2/stacks")
        self.assertEqual((failed.stdout, failed.status), ("", 1))
        self.assertNotEqual(failed.stderr, "")
        garbage = self.cf("curl", "/v2/organizations?q=name:org1")
        self.assertEqual((garbage.stdout, garbage.status), ("<html>Bad Gateway</html>", 0))
        self.assertEqual(self.curl_json("/v2/apps", "-d", "{}")["description"], "no")
        self.assertEqual(self.curl_json("/v2/apps")["total_results"], 2)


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
