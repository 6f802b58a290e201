"""A Tab never waits for a list it has seen before: a stale list is answered
at once while a detached zorvit fetches it anew, and the next Tab offers what
that fetch found. Lookups outside completion, and lists too old, still wait."""
import datetime
import json
import os
import pathlib
import shutil
import subprocess
import time
import unittest

from harness import BINARY, ZorvitTestCase, background_refreshes, sample_cf_world
from test_cf_command import API, USER, h
from test_shell_completion import BASH_DRIVER, COMPLETIONS

# How long the slow Cloud Controller takes to answer the lists of these tests.
SLOW = 6


def expiry(expired_ago: float) -> datetime.datetime:
    return datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(seconds=expired_ago)


def cache_entry(names, expired_ago: float) -> str:
    expires = expiry(expired_ago)
    return json.dumps({"Items": [{"Name": n, "GUID": f"guid-{n}", "URL": f"/v3/x/guid-{n}"}
                                 for n in names],
                       "Expires": expires.strftime("%Y-%m-%dT%H:%M:%S.%fZ")},
                      separators=(",", ":"))


class StaleCompletionCase(ZorvitTestCase):
    """org1/dev targeted; the space's apps list cached with "old-app" and
    gone stale ten minutes ago; the Cloud Controller answers the lists of
    apps and of service instances slowly."""

    def setUp(self):
        super().setUp()
        self.world = sample_cf_world()
        self.marks = self.tmp / "apps-calls"
        self.world["hangs"] = {
            "/v3/apps*": {"seconds": SLOW, "mark": str(self.marks)},
            "/v3/service_instances*": {"seconds": SLOW, "mark": str(self.tmp / "instances-calls")},
        }
        self.world = self.use_cf_world(self.world)
        self.write_cf_config(org="org1", space="dev")
        self.space_dir = (self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER) / h("org1") /
                          h("dev"))
        self.apps_file = self.space_dir / "apps"
        self.apps_path = "/v3/apps?space_guids=%s&per_page=5000" % next(
            s["guid"] for s in self.world["spaces"] if s["name"] == "dev")
        self.write_list(self.apps_file, ["old-app"], expired_ago=600)
        self.addCleanup(self.wait_for_refreshes)

    def write_list(self, path: pathlib.Path, names, expired_ago: float):
        """A list as zorvit leaves it: written a minute before it expires."""
        path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
        path.write_text(cache_entry(names, expired_ago))
        written = expiry(expired_ago).timestamp() - 60
        os.utime(path, (written, written))

    def write_items(self, path: pathlib.Path, items, expired_ago: float):
        entry = json.loads(cache_entry([], expired_ago))
        entry["Items"] = items
        self.write_list(path, [], expired_ago)
        stamp = path.stat()
        path.write_text(json.dumps(entry, separators=(",", ":")))
        os.utime(path, (stamp.st_atime, stamp.st_mtime))

    def tab(self, *words):
        """A completion's answer, and how long it took."""
        start = time.monotonic()
        run = self.zorvit(*words, "--generate-bash-completion")
        elapsed = time.monotonic() - start
        self.assertEqual((run.stderr, run.status), ("", 0))
        return run.stdout, elapsed

    def refreshes(self, helpers_too: bool = False):
        return background_refreshes(self.home, helpers_too)

    def wait_for_refreshes(self, timeout: float = 30):
        deadline = time.monotonic() + timeout
        while self.refreshes(helpers_too=True):
            self.assertLess(time.monotonic(), deadline, "a background refresh did not end")
            time.sleep(0.05)

    def apps_calls(self):
        return [c for c in self.cf_curl_calls() if c == [self.apps_path]]

    def list_folder(self):
        """Every file in the folders of the lists, mark files included."""
        root = self.home / ".zorvit" / "cf_lookup"
        return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())


class StaleWhileRefreshingTest(StaleCompletionCase):
    def test_stale_list_is_answered_at_once_and_refreshed_for_the_next_tab(self):
        answer, elapsed = self.tab("cf", "push")
        self.assertEqual(answer, "old-app\n")
        self.assertLess(elapsed, SLOW, "the Tab waited for cf")
        self.assertIn("old-app", self.apps_file.read_text())
        self.assertEqual(len(self.refreshes()), 1)

        self.wait_for_refreshes()
        self.assertEqual(self.apps_calls(), [[self.apps_path]])
        self.assertEqual(len(self.marks.read_text().splitlines()), 1)
        entry = json.loads(self.apps_file.read_text())
        self.assertEqual([i["Name"] for i in entry["Items"]], ["app1", "app2"])
        self.assertEqual(self.apps_file.stat().st_mode & 0o777, 0o600)
        self.assertEqual(self.list_folder(), [str(self.apps_file.relative_to(
            self.home / ".zorvit" / "cf_lookup"))])

        answer, elapsed = self.tab("cf", "push")
        self.assertEqual(answer, "app1\napp2\n")
        self.assertEqual(len(self.apps_calls()), 1)
        self.assertEqual(self.refreshes(), [])

    def test_the_refresh_is_traced_to_the_trace_file(self):
        trace = self.tmp / "trace.log"
        run = self.zorvit("cf", "push", "--generate-bash-completion",
                          env={"ZORVIT_TRACE": str(trace)})
        self.assertEqual((run.stdout, run.stderr, run.status), ("old-app\n", "", 0))
        self.wait_for_refreshes()
        text = trace.read_text()
        self.assertIn("cf curl " + self.apps_path, text)
        self.assertIn('"name": "app1"', text)
        self.assertEqual(trace.stat().st_mode & 0o777, 0o600)
        entry = json.loads(self.apps_file.read_text())
        self.assertEqual([i["Name"] for i in entry["Items"]], ["app1", "app2"])

    def test_an_app_pushed_meanwhile_is_offered_after_the_refresh(self):
        self.zorvit("cf", "push", "new-app")  # drops the cached list: the next Tab waits
        self.assertFalse(self.apps_file.exists())
        self.write_list(self.apps_file, ["old-app"], expired_ago=5)
        self.assertEqual(self.tab("cf", "push")[0], "old-app\n")
        self.wait_for_refreshes()
        self.assertEqual(self.tab("cf", "push")[0], "app1\napp2\nnew-app\n")

    def test_two_tabs_at_once_start_one_refresh(self):
        tabs = [subprocess.Popen([BINARY, "cf", "app", "--generate-bash-completion"],
                                 env=self.env, cwd=self.tmp, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
                for _ in range(2)]
        for tab in tabs:
            out, err = tab.communicate(timeout=SLOW)
            self.assertEqual((out, err, tab.returncode), (b"old-app\n", b"", 0))
        self.assertEqual(self.tab("cf", "app")[0], "old-app\n")
        self.wait_for_refreshes()
        self.assertEqual(len(self.marks.read_text().splitlines()), 1)
        self.assertEqual(len(self.apps_calls()), 1)
        self.assertEqual(self.tab("cf", "app")[0], "app1\napp2\n")

    def test_failed_refresh_keeps_the_stale_list_and_waits_a_minute(self):
        world = self.cf_world()
        world["failures"] = {self.apps_path: {"exit": 1}}
        self.use_cf_world(world)
        before = self.apps_file.read_text()

        self.assertEqual(self.tab("cf", "push")[0], "old-app\n")
        self.wait_for_refreshes()
        self.assertEqual(self.apps_file.read_text(), before)
        self.assertEqual(len(self.apps_calls()), 1)
        # The failure is its own file beside the list, never the list's time.
        failure = self.space_dir / ".apps.failed"
        self.assertTrue(failure.exists())
        self.assertEqual(len(self.list_folder()), 2)

        # Within the minute the stale list is still answered, and nothing retried.
        self.assertEqual(self.tab("cf", "push")[0], "old-app\n")
        self.assertEqual(self.refreshes(), [])
        self.assertEqual(len(self.apps_calls()), 1)

        # A minute after the failure, the next Tab tries again.
        failed_at = failure.stat().st_mtime
        os.utime(failure, (failed_at - 61, failed_at - 61))
        self.assertEqual(self.tab("cf", "push")[0], "old-app\n")
        self.wait_for_refreshes()
        self.assertEqual(len(self.apps_calls()), 2)
        self.assertEqual(self.apps_file.read_text(), before)
        self.assertEqual(len(self.list_folder()), 2)

    def test_refresh_writes_nothing_after_a_target_change(self):
        before = self.apps_file.read_text()
        self.assertEqual(self.tab("cf", "push")[0], "old-app\n")
        self.write_cf_config(org="org1", space="prod")
        self.wait_for_refreshes()
        # What was read may belong to either space: the old list stays, and
        # the refresh counts as failed.
        self.assertEqual(self.apps_file.read_text(), before)
        self.assertTrue((self.space_dir / ".apps.failed").exists())
        self.assertFalse((self.space_dir.parent / h("prod")).exists())

    def test_instances_of_a_service_refresh_with_their_own_queries(self):
        uaa_list = self.space_dir / "service-instances" / "service-instances-zorvit-uaa"
        self.write_list(uaa_list, ["ghost-uaa"], expired_ago=600)
        self.assertEqual(self.tab("uaa", "login")[0], "ghost-uaa\n")
        self.wait_for_refreshes()
        self.assertEqual(self.tab("uaa", "login")[0], "uaa-one\nuaa-two\n")

    def test_stale_services_list_is_refreshed_whole(self):
        org = self.world["orgs"][0]["guid"]
        uaa = next(s for s in self.world["services"] if s["label"] == "zorvit-uaa")
        self.write_items(self.space_dir.parent / "services",
                         [{"Name": "zorvit-uaa", "GUID": uaa["guid"],
                           "URL": "/v3/service_offerings/" + uaa["guid"]}], expired_ago=600)
        self.assertEqual(self.tab("cf", "create-service", "zorvit-uaa")[0], "Free\nTiered\n")
        self.wait_for_refreshes()
        self.assertIn([f"/v3/service_offerings?organization_guids={org}&per_page=5000"],
                      self.cf_curl_calls())
        # The stale list gave the service's GUID: no call asks for it by name.
        self.assertFalse([c for c in self.cf_curl_calls() if "names=" in c[0]])
        self.assertEqual(self.tab("cf", "marketplace", "-s")[0], "zorvit-uaa\nzorvit-asset\n")


class WaitsForCfTest(StaleCompletionCase):
    """Everything but a completion that finds a stale list of the last day
    waits for the Cloud Controller, as before."""

    def test_lists_that_are_not_answered_stale(self):
        cases = [
            ("expired more than a day ago", 24 * 3600 + 60, {}, []),
            ("cache switched off", 600, {"ZORVIT_NO_CACHE": "true"}, []),
            ("time-out of 0", 600, {}, ["apps-timeout", "0"]),
        ]
        for name, expired_ago, env, config in cases:
            with self.subTest(name):
                if config:
                    self.assertEqual(self.zorvit("cache", "config", *config).status, 0)
                self.write_list(self.apps_file, ["old-app"], expired_ago=expired_ago)
                calls = len(self.apps_calls())
                start = time.monotonic()
                run = self.zorvit("cf", "push", "--generate-bash-completion", env=env)
                self.assertEqual((run.stdout, run.status), ("app1\napp2\n", 0))
                self.assertGreaterEqual(time.monotonic() - start, SLOW)
                self.assertEqual(len(self.apps_calls()), calls + 1)
                self.assertEqual(self.refreshes(), [])

    def test_a_command_waits_for_a_fresh_list(self):
        uaa_list = self.space_dir / "service-instances" / "service-instances-zorvit-uaa"
        self.write_list(uaa_list, ["ghost-uaa"], expired_ago=600)
        run = self.zorvit("uaa", "login", "ghost-uaa", "admin", "-s", "secret")
        self.assertEqual((run.stdout, run.status),
                         ("FAILED\nZorvit UAA service instance ghost-uaa not found\n", 1))
        self.assertEqual(self.refreshes(), [])
        self.assertNotIn("ghost-uaa", uaa_list.read_text())

    def test_fresh_lists_start_no_refresh(self):
        self.write_list(self.apps_file, ["app1"], expired_ago=-60)
        self.assertEqual(self.tab("cf", "push")[0], "app1\n")
        self.assertEqual(self.refreshes(), [])
        self.assertEqual(self.cf_curl_calls(), [])


@unittest.skipUnless(shutil.which("bash"), "bash is not installed")
class BashTest(StaleCompletionCase):
    def test_completion_function_returns_before_the_refresh_ends(self):
        (self.bin / "zorvit").symlink_to(BINARY)
        env = dict(self.env, SCRIPT=str(COMPLETIONS / "zorvit.bash"), LINE="zorvit cf push ",
                   WITH_BASH_COMPLETION="", ASAN_OPTIONS="detect_leaks=0")
        start = time.monotonic()
        run = subprocess.run(["bash", "--norc", "--noprofile", "-c", BASH_DRIVER], env=env,
                             cwd=self.tmp, capture_output=True, text=True, timeout=60)
        elapsed = time.monotonic() - start
        self.assertEqual((run.stdout, run.stderr, run.returncode), ("old-app\n", "", 0))
        self.assertLess(elapsed, SLOW)
        self.assertEqual(len(self.refreshes()), 1)
        self.wait_for_refreshes()
        self.assertIn("app1", self.apps_file.read_text())


if __name__ == "__main__":
    unittest.main()
