"""`zorvit cache`: time-outs, clearing and refilling the lookup cache."""
import json
import unittest

from harness import ZorvitTestCase, sample_cf_world
from test_cf_command import API, USER, h

ALL_TIMEOUTS = (
    "orgs-timeout                    2592000\n"
    "spaces-timeout                  2592000\n"
    "stacks-timeout                  2592000\n"
    "services-timeout                2592000\n"
    "plans-timeout                   2592000\n"
    "service-instances-timeout       60\n"
    "apps-timeout                    60\n")

UPDATE = "".join(f"Caching {step}... \nOK\n" for step in (
    "Orgs", "Spaces", "Stacks", "Services", "Service Plans", "Service Instances", "Apps"))


class CacheConfigTest(ZorvitTestCase):
    def config_file(self):
        return self.home / ".zorvit" / "cache_config"

    def test_show(self):
        run = self.zorvit("cache", "config", "orgs-timeout")
        self.assertEqual((run.stdout, run.status), ("2592000\n", 0))
        run = self.zorvit("cache", "config", "all-timeouts")
        self.assertEqual((run.stdout, run.status), (ALL_TIMEOUTS, 0))

    def test_invalid_timeout(self):
        run = self.zorvit("cache", "config", "apps-timeout", "abc")
        self.assertEqual(run.stdout,
                         "Invalid timeout!\n\nNAME:\n"
                         "   zorvit cache config apps-timeout - Get or set the apps timeout\n"
                         "USAGE:\n   zorvit cache config apps-timeout [timeout in seconds]\n")
        self.assertEqual((run.stderr, run.status), ("Invalid timeout!\n", 1))
        self.assertFalse(self.config_file().exists())

    def test_two_arguments_show_without_changing(self):
        run = self.zorvit("cache", "config", "apps-timeout", "1", "2")
        self.assertEqual((run.stdout, run.status), ("60\n", 0))
        self.assertFalse(self.config_file().exists())

    def test_set_one_lasts_across_runs(self):
        self.assertEqual(self.zorvit("cache", "config", "apps-timeout", "+300").stdout, "")
        self.assertEqual(json.loads(self.config_file().read_text()), {"timeouts": {"apps": 300}})
        self.assertEqual(self.zorvit("cache", "config", "apps-timeout").stdout, "300\n")

    def test_set_all_merges_into_the_file(self):
        self.zorvit("cache", "config", "apps-timeout", "5")
        config = json.loads(self.config_file().read_text())
        config["timeouts"]["plans-zorvit-uaa"] = 7
        self.config_file().write_text(json.dumps(config))
        self.assertEqual(self.zorvit("cache", "config", "all-timeouts", "300").status, 0)
        self.assertEqual(self.config_file().read_text(), json.dumps({"timeouts": {
            "apps": 300, "orgs": 300, "plans": 300, "plans-zorvit-uaa": 7,
            "service-instances": 300, "services": 300, "spaces": 300, "stacks": 300}},
            separators=(",", ":")))
        self.assertTrue(all(line.endswith("300") for line in
                            self.zorvit("cache", "config", "all-timeouts").stdout.splitlines()))


class CacheClearAndUpdateTest(ZorvitTestCase):
    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(sample_cf_world())
        self.lookup_dir = self.home / ".zorvit" / "cf_lookup"

    def test_update_fills_the_current_target(self):
        self.write_cf_config(org="org1", space="dev")
        run = self.zorvit("cache", "update")
        self.assertEqual((run.stdout, run.status), (UPDATE, 0))
        guid = {item["name"]: item["guid"]
                for kind in ("orgs", "spaces") for item in self.world[kind]}
        service = {s["label"]: s["guid"] for s in self.world["services"]}
        org1, dev = guid["org1"], guid["dev"]
        self.assertEqual(self.cf_curl_calls(), [[path] for path in [
            "/v3/organizations?per_page=5000",
            f"/v3/spaces?organization_guids={org1}&per_page=5000",
            f"/v3/spaces?organization_guids={guid['org2']}&per_page=5000",
            "/v3/stacks?per_page=5000",
            f"/v3/service_offerings?organization_guids={org1}&per_page=5000",
            f"/v3/service_plans?service_offering_guids={service['zorvit-uaa']}"
            f"&organization_guids={org1}&per_page=5000",
            f"/v3/service_plans?service_offering_guids={service['zorvit-asset']}"
            f"&organization_guids={org1}&per_page=5000",
            f"/v3/service_instances?space_guids={dev}&type=managed&per_page=5000",
            f"/v3/apps?space_guids={dev}&per_page=5000"]])
        user_dir = self.lookup_dir / h(API) / h(USER)
        for path in ["orgs", "stacks", f"{h('org1')}/spaces", f"{h('org2')}/spaces",
                     f"{h('org1')}/services", f"{h('org1')}/plans-zorvit-uaa",
                     f"{h('org1')}/plans-zorvit-asset", f"{h('org1')}/{h('dev')}/apps",
                     f"{h('org1')}/{h('dev')}/service-instances/service-instances"]:
            self.assertTrue((user_dir / path).exists(), path)
        calls = len(self.cf_calls())
        cases = [
            (["cf", "target", "-o"], "org1\norg2\n"),
            (["cf", "target", "-o", "org2", "-s"], "test\n"),
            (["cf", "push", "-s"], "cflinuxfs3\ncflinuxfs4\n"),
            (["cs"], "zorvit-uaa\nzorvit-asset\n"),
            (["cs", "zorvit-asset"], "Standard\n"),
            (["si"], "uaa-one\nuaa-two\nasset-one\n"),
            (["cf", "push"], "app1\napp2\n"),
        ]
        for words, names in cases:
            with self.subTest(words=words):
                run = self.zorvit(*words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (names, "", 0))
        self.assertEqual(len(self.cf_calls()), calls)

    def test_update_without_space_writes_nothing(self):
        self.write_cf_config(org="org1")
        run = self.zorvit("cache", "update")
        self.assertEqual((run.stdout, run.status), (UPDATE, 0))
        self.assertFalse(self.lookup_dir.exists())

    def test_clear_current_target(self):
        self.write_cf_config(org="org1", space="dev")
        self.zorvit("cache", "update")
        other = self.lookup_dir / "other-api"
        other.mkdir()
        calls = len(self.cf_calls())
        self.assertEqual(self.zorvit("cache", "clear").status, 0)
        self.assertEqual(len(self.cf_calls()), calls)
        self.assertFalse((self.lookup_dir / h(API) / h(USER)).exists())
        self.assertTrue(other.exists())

    def test_clear_all_without_a_target(self):
        (self.lookup_dir / "x" / "y").mkdir(parents=True)
        self.write_cf_config()
        run = self.zorvit("cache", "clear", "--all")
        self.assertEqual((run.stdout, run.status), ("", 0))
        self.assertFalse(self.lookup_dir.exists())

    def test_clear_completion_offers_its_flag(self):
        self.assertEqual(self.zorvit("cache", "clear", "--generate-bash-completion").stdout,
                         "--all\n")
        self.assertEqual(
            self.zorvit("cache", "clear", "--all", "--generate-bash-completion").stdout, "")


if __name__ == "__main__":
    unittest.main()
