"""The lookup cache on disk, seen through completion: file layout and
content, freshness, repair of bad files, and the current target's config."""
import datetime
import json
import re
import unittest

from harness import ZorvitTestCase, sample_cf_world
from test_cf_command import API, USER, h

EXPIRES = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d*[1-9])?(Z|[+-]\d\d:\d\d)$")


class LookupCacheTest(ZorvitTestCase):
    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(sample_cf_world())
        self.config = self.write_cf_config(org="org1", space="dev")
        self.apps_file = (self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER) / h("org1") /
                          h("dev") / "apps")

    def complete_apps(self):
        run = self.zorvit("cf", "push", "--generate-bash-completion")
        self.assertEqual((run.stderr, run.status), ("", 0))
        return run.stdout

    def test_file_layout_and_content(self):
        self.assertEqual(self.complete_apps(), "app1\napp2\n")
        text = self.apps_file.read_text()
        entry = json.loads(text)
        self.assertEqual(list(entry), ["Items", "Expires"])
        apps = {a["name"]: a["guid"] for a in self.world["apps"]}
        self.assertEqual(entry["Items"], [
            {"Name": "app1", "GUID": apps["app1"], "URL": f"/v3/apps/{apps['app1']}"},
            {"Name": "app2", "GUID": apps["app2"], "URL": f"/v3/apps/{apps['app2']}"}])
        self.assertEqual(text, json.dumps(entry, separators=(",", ":")))
        self.assertRegex(entry["Expires"], EXPIRES)
        expires = datetime.datetime.fromisoformat(entry["Expires"].replace("Z", "+00:00"))
        left = expires - datetime.datetime.now(datetime.timezone.utc)
        self.assertTrue(50 < left.total_seconds() <= 60, left)
        self.assertEqual(self.apps_file.stat().st_mode & 0o077, 0)

    def test_stale_and_garbage_files_are_refilled(self):
        for content in ['{"Items":[{"Name":"old","GUID":"g","URL":"u"}],'
                        '"Expires":"2001-01-01T00:00:00Z"}', "not json"]:
            with self.subTest(content=content):
                self.apps_file.parent.mkdir(parents=True, exist_ok=True)
                self.apps_file.write_text(content)
                calls = len(self.cf_curl_calls())
                self.assertEqual(self.complete_apps(), "app1\napp2\n")
                self.assertEqual(len(self.cf_curl_calls()), calls + 1)
                self.assertIn('"Name":"app1"', self.apps_file.read_text())

    def test_org_without_space_caches_nothing(self):
        self.write_cf_config(org="org1")
        self.assertEqual(self.zorvit("cf", "target", "-o", "--generate-bash-completion").stdout,
                         "org1\norg2\n")
        self.assertFalse((self.home / ".zorvit" / "cf_lookup").exists())

    def test_each_user_has_a_cache_of_its_own(self):
        self.complete_apps()
        self.write_cf_config(user="other@example.com", org="org1", space="dev")
        calls = len(self.cf_curl_calls())
        self.complete_apps()
        self.assertEqual(len(self.cf_curl_calls()), calls + 1)
        self.assertTrue((self.home / ".zorvit" / "cf_lookup" / h(API) /
                         h("other@example.com")).exists())

    def test_invalid_config_and_token(self):
        cases = [
            ("{not json", "The CF Config file is invalid: %s"),
            (json.dumps({"Target": API, "AccessToken": "bearer nodots"}),
             "The CF Config file has an invalid access token: %s"),
            (json.dumps({"Target": API, "AccessToken": ""}),
             "The CF Config file has an invalid access token: %s"),
        ]
        for content, message in cases:
            with self.subTest(content=content):
                self.config.write_text(content)
                run = self.zorvit("cache", "update")
                self.assertEqual(run.stdout, "FAILED\n" + message % self.config + "\n")
                self.assertEqual(run.status, 1)
                # A completion answer holds candidates only: the reason goes
                # to standard error, and no half list is left on standard output.
                for words in (["cf", "push"], ["cs", "zorvit-uaa"], ["si"]):
                    run = self.zorvit(*words, "--generate-bash-completion")
                    self.assertEqual((run.stdout, run.stderr, run.status),
                                     ("", message % self.config + "\n", 1))

    def test_cf_home_selects_the_config(self):
        cf_home = self.tmp / "cf-home"
        self.write_cf_config(user="elsewhere@example.com", org="org1", space="dev",
                             cf_home=cf_home)
        self.complete_apps()
        self.assertFalse((self.home / ".zorvit" / "cf_lookup" / h(API) /
                          h("elsewhere@example.com")).exists())
        run = self.zorvit("cf", "push", "--generate-bash-completion",
                          env={"CF_HOME": str(cf_home)})
        self.assertEqual(run.stdout, "app1\napp2\n")
        self.assertTrue((self.home / ".zorvit" / "cf_lookup" / h(API) /
                         h("elsewhere@example.com")).exists())


class PagingTest(ZorvitTestCase):
    """The Cloud Controller answers lists a page at a time, each page linking
    the next; zorvit asks for the largest page and follows the links."""

    def test_every_page_is_read_once_then_cached(self):
        world = sample_cf_world()
        world["apps"] = [{"name": f"app-{i:03d}", "org": "org1", "space": "dev"}
                         for i in range(120)]
        world["page_size"] = 50
        world = self.use_cf_world(world)
        self.write_cf_config(org="org1", space="dev")
        space = next(s["guid"] for s in world["spaces"] if s["name"] == "dev")

        run = self.zorvit("cf", "push", "--generate-bash-completion")
        self.assertEqual(run.stdout.splitlines(), [f"app-{i:03d}" for i in range(120)])
        page = f"/v3/apps?page=%d&per_page=50&space_guids={space}"
        self.assertEqual(self.cf_curl_calls(), [[f"/v3/apps?space_guids={space}&per_page=5000"],
                                                [page % 2], [page % 3]])
        again = self.zorvit("cf", "push", "--generate-bash-completion")
        self.assertEqual(again.stdout, run.stdout)
        self.assertEqual(len(self.cf_curl_calls()), 3)

    def test_one_page_is_one_call(self):
        world = self.use_cf_world(sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        space = next(s["guid"] for s in world["spaces"] if s["name"] == "dev")
        self.assertEqual(self.zorvit("cf", "push", "--generate-bash-completion").stdout,
                         "app1\napp2\n")
        self.assertEqual(self.cf_curl_calls(), [[f"/v3/apps?space_guids={space}&per_page=5000"]])

if __name__ == "__main__":
    unittest.main()
