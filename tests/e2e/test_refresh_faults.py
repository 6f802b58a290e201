"""The background refresh of a stale list when things go wrong as they do for
users: a log-in elsewhere while it pages, a hung or failing Cloud Controller,
a kill, a read-only folder, a list restored from a copy. A refresh writes its
own list whole, for the target the Tab read, or leaves it exactly as it was;
it holds nothing past its end and no longer than its bound; a failure holds
the next one back for a minute."""
import datetime
import json
import os
import pathlib
import shutil
import signal
import subprocess
import time
import urllib.parse

from harness import BINARY, ZorvitTestCase, background_refreshes, sample_cf_world
from test_cf_command import API, USER, h

# How long a refresh's chain may take, and how long a failure holds the next one back.
BOUND = 60
BACK_OFF = 60


def cache_entry(names, expired_ago: float) -> str:
    expires = (datetime.datetime.now(datetime.timezone.utc) -
               datetime.timedelta(seconds=expired_ago))
    return json.dumps({"Items": [{"Name": n, "GUID": f"guid-{n}", "URL": f"/v3/x/guid-{n}"}
                                 for n in names],
                       "Expires": expires.strftime("%Y-%m-%dT%H:%M:%S.%fZ")},
                      separators=(",", ":"))


def page_path(collection: str, page: int, per_page: int, **filters) -> str:
    """A later page's path as the Cloud Controller links it: keys sorted,
    values escaped (the commas between values too)."""
    query = dict(filters, page=str(page), per_page=str(per_page))
    return f"/v3/{collection}?" + "&".join(
        f"{k}={urllib.parse.quote_plus(v, safe='')}" for k, v in sorted(query.items()))


def ended(pid: int) -> bool:
    """Whether the process has ended (a zombie has)."""
    try:
        stat = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return True
    return stat.rsplit(")", 1)[1].split()[0] in ("Z", "X")


class RefreshFaultsCase(ZorvitTestCase):
    """org1/dev targeted; five apps in the space, which the Cloud Controller
    lists two a page; the space's apps list cached with "old-app" and gone
    stale ten minutes ago."""

    def setUp(self):
        super().setUp()
        world = sample_cf_world()
        world["apps"] += [{"name": f"app{i}", "org": "org1", "space": "dev"} for i in (3, 4, 5)]
        world["page_size"] = 2
        self.world = self.use_cf_world(world)
        self.write_cf_config(org="org1", space="dev")
        self.dev = next(s["guid"] for s in self.world["spaces"] if s["name"] == "dev")
        self.lookup = self.home / ".zorvit" / "cf_lookup"
        self.space_dir = self.lookup / h(API) / h(USER) / h("org1") / h("dev")
        self.apps_file = self.space_dir / "apps"
        self.apps_path = f"/v3/apps?space_guids={self.dev}&per_page=5000"
        self.hang_marks = self.tmp / "hung-calls"
        self.write_list(self.apps_file, ["old-app"], expired_ago=600)
        self.addCleanup(self.wait_for_refreshes)

    # --- Lists and what is beside them ---------------------------------------

    def write_list(self, path: pathlib.Path, names, expired_ago: float):
        """A list as zorvit leaves it: written a minute before it expired."""
        path.parent.mkdir(parents=True, exist_ok=True, mode=0o700)
        path.write_text(cache_entry(names, expired_ago))
        written = time.time() - expired_ago - 60
        os.utime(path, (written, written))

    def snapshot(self, path: pathlib.Path):
        """A list's bytes and modification time, to show it left as it was."""
        return path.read_bytes(), path.stat().st_mtime_ns

    def names(self, path: pathlib.Path):
        return [item["Name"] for item in json.loads(path.read_text())["Items"]]

    def list_folder(self):
        """Every file under the lists' folder, dot files included."""
        if not self.lookup.exists():
            return []
        return sorted(str(p.relative_to(self.lookup)) for p in self.lookup.rglob("*")
                      if p.is_file())

    def in_space(self, *names):
        return sorted(str((self.space_dir / n).relative_to(self.lookup)) for n in names)

    # --- Tabs, refreshes and the cf they run -----------------------------------

    def tab(self, *words) -> str:
        start = time.monotonic()
        run = self.zorvit(*words, "--generate-bash-completion")
        self.assertEqual((run.stderr, run.status), ("", 0))
        self.assertLess(time.monotonic() - start, 5, "the Tab waited")
        return run.stdout

    def refreshes(self):
        return background_refreshes(self.home)

    def wait_for_refreshes(self, timeout: float = BOUND + 15):
        deadline = time.monotonic() + timeout
        while self.refreshes():
            self.assertLess(time.monotonic(), deadline, "a background refresh did not end")
            time.sleep(0.05)

    def wait_for_hang(self, count: int = 1):
        """The pid of the `count`th cf that stands still in a planned hang."""
        deadline = time.monotonic() + 15
        while True:
            lines = self.hang_marks.read_text().split() if self.hang_marks.exists() else []
            if len(lines) >= count:
                return int(lines[count - 1])
            self.assertLess(time.monotonic(), deadline, "no cf reached the hang")
            time.sleep(0.05)

    def hang(self, path=None, seconds=None):
        """Makes cf stand still on `path` (for `seconds`, else until killed);
        with no path, on nothing."""
        world = self.cf_world()
        plan = {"mark": str(self.hang_marks)}
        if seconds is not None:
            plan["seconds"] = seconds
        world["hangs"] = {path: plan} if path else {}
        self.use_cf_world(world)

    def fail_calls(self, *paths):
        world = self.cf_world()
        world["failures"] = {path: {"exit": 1} for path in paths}
        self.use_cf_world(world)

    def curl_paths(self):
        return [call[0] for call in self.cf_curl_calls()]

    def assert_ends(self, pid: int, why: str):
        """A killed process may take a moment to be gone."""
        deadline = time.monotonic() + 5
        while not ended(pid) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(ended(pid), why)

    def age_failure(self, record: pathlib.Path):
        """Moves a failure's record back past the back-off, as time would."""
        then = record.stat().st_mtime - BACK_OFF - 1
        os.utime(record, (then, then))

    def make_read_only(self, folder: pathlib.Path):
        """Makes `folder` read-only to this test's processes (as root, whom
        permissions do not stop, with the immutable attribute)."""
        folder.chmod(0o500)
        self.addCleanup(folder.chmod, 0o700)
        if os.geteuid() != 0:
            return
        if not shutil.which("chattr") or subprocess.run(
                ["chattr", "+i", str(folder)], capture_output=True).returncode != 0:
            self.skipTest("root ignores permissions, and chattr +i is not available here")
        self.addCleanup(subprocess.run, ["chattr", "-i", str(folder)], capture_output=True)


class LogInElsewhereTest(RefreshFaultsCase):
    def test_a_log_in_elsewhere_while_the_pages_come_leaves_the_old_list(self):
        second = page_path("apps", 2, 2, space_guids=self.dev)
        third = page_path("apps", 3, 2, space_guids=self.dev)
        cases = [
            ("as another user", ["-a", API, "-u", "admin"], h(API) + "/" + h("admin")),
            ("to another API", ["-a", "https://api.other.example.com", "-u", USER],
             h("https://api.other.example.com") + "/" + h(USER)),
        ]
        for name, login, other_dir in cases:
            with self.subTest(name):
                self.write_cf_config(org="org1", space="dev")
                self.write_list(self.apps_file, ["old-app"], expired_ago=600)
                (self.space_dir / ".apps.failed").unlink(missing_ok=True)
                self.cf_log.unlink(missing_ok=True)
                self.hang_marks.unlink(missing_ok=True)
                self.hang(second, seconds=2)
                before = self.snapshot(self.apps_file)

                self.assertEqual(self.tab("cf", "push"), "old-app\n")
                self.wait_for_hang()
                # The user logs in elsewhere while the second page is on its way.
                subprocess.run([str(self.bin / "cf"), "login", *login, "-o", "org1", "-s", "dev"],
                               env=self.env, check=True, capture_output=True)
                self.wait_for_refreshes()

                self.assertEqual(self.snapshot(self.apps_file), before)
                self.assertEqual(self.curl_paths(), [self.apps_path, second])
                self.assertNotIn(third, self.curl_paths())
                self.assertEqual(self.list_folder(), self.in_space("apps", ".apps.failed"))
                self.assertFalse((self.lookup / other_dir).exists())


class BoundTest(RefreshFaultsCase):
    def test_a_hung_cf_ends_within_the_bound_and_the_next_tab_after_the_back_off_refreshes(self):
        self.hang(self.apps_path)
        before = self.snapshot(self.apps_file)
        started = time.monotonic()
        self.assertEqual(self.tab("cf", "push"), "old-app\n")
        hung = self.wait_for_hang()
        [refresh] = self.refreshes()

        # While it hangs, Tabs answer at once and start no second refresh.
        for _ in range(3):
            self.assertEqual(self.tab("cf", "push"), "old-app\n")
        self.assertEqual(self.refreshes(), [refresh])
        self.assertEqual(self.curl_paths(), [self.apps_path])

        self.wait_for_refreshes()
        took = time.monotonic() - started
        self.assertGreaterEqual(took, BOUND - 1)
        self.assertLess(took, BOUND + 10)
        self.assert_ends(hung, "the hung cf outlived its refresh")
        self.assertEqual(self.snapshot(self.apps_file), before)
        record = self.space_dir / ".apps.failed"
        self.assertEqual(self.list_folder(), self.in_space("apps", ".apps.failed"))
        self.assertLess(abs(record.stat().st_mtime - time.time()), 15)

        # Within the back-off the stale list is still answered and nothing retried.
        self.assertEqual(self.tab("cf", "push"), "old-app\n")
        self.assertEqual(self.refreshes(), [])
        self.assertEqual(self.curl_paths(), [self.apps_path])

        # The Cloud Controller answers again; the first Tab after the back-off refreshes.
        self.hang()
        self.age_failure(record)
        self.assertEqual(self.tab("cf", "push"), "old-app\n")
        self.wait_for_refreshes()
        self.assertEqual(self.names(self.apps_file), ["app1", "app2", "app3", "app4", "app5"])
        self.assertEqual(self.list_folder(), self.in_space("apps"))
        self.assertEqual(self.tab("cf", "push"), "app1\napp2\napp3\napp4\napp5\n")


class EndingTest(RefreshFaultsCase):
    def test_a_killed_refresh_leaves_no_mark_and_starts_no_second_cf(self):
        for number, sent in enumerate((signal.SIGTERM, signal.SIGHUP, signal.SIGINT), 1):
            with self.subTest(sent.name):
                (self.space_dir / ".apps.failed").unlink(missing_ok=True)
                self.hang(self.apps_path)
                before = self.snapshot(self.apps_file)
                self.assertEqual(self.tab("cf", "push"), "old-app\n")
                hung = self.wait_for_hang(number)
                [refresh] = self.refreshes()

                os.kill(refresh, sent)
                self.wait_for_refreshes(timeout=5)
                self.assert_ends(hung, "the refresh's cf outlived it")
                self.assertEqual(self.snapshot(self.apps_file), before)
                self.assertEqual(self.list_folder(), self.in_space("apps", ".apps.failed"))

                self.assertEqual(self.tab("cf", "push"), "old-app\n")
                self.assertEqual(self.refreshes(), [])
                self.assertEqual(self.curl_paths(), [self.apps_path] * number)

    def test_a_read_only_folder_leaves_no_mark_and_starts_no_second_cf(self):
        before = self.snapshot(self.apps_file)
        # A mark an earlier version left behind, in a folder read-only when
        # the Tab comes: no refresh could write the list, so none starts.
        (self.space_dir / ".apps.refresh").touch()
        self.make_read_only(self.space_dir)
        for _ in range(2):
            self.assertEqual(self.tab("cf", "push"), "old-app\n")
            self.assertEqual(self.refreshes(), [])
        self.assertEqual(self.cf_curl_calls(), [])
        self.assertEqual(self.list_folder(), self.in_space("apps", ".apps.refresh"))
        self.assertEqual(self.snapshot(self.apps_file), before)

    def test_a_folder_made_read_only_during_the_refresh_starts_no_second_cf(self):
        before = self.snapshot(self.apps_file)
        self.hang(self.apps_path, seconds=2)
        self.assertEqual(self.tab("cf", "push"), "old-app\n")
        self.wait_for_hang()
        self.make_read_only(self.space_dir)
        self.wait_for_refreshes()
        self.assertEqual(self.snapshot(self.apps_file), before)
        self.assertEqual(self.list_folder(), self.in_space("apps"))
        for _ in range(2):
            self.assertEqual(self.tab("cf", "push"), "old-app\n")
            self.assertEqual(self.refreshes(), [])
        # The three pages of the one refresh, and no second.
        self.assertEqual(self.curl_paths(), [self.apps_path] + [
            page_path("apps", page, 2, space_guids=self.dev) for page in (2, 3)])


class LockTest(RefreshFaultsCase):
    def test_tabs_with_standard_input_closed_start_one_refresh(self):
        self.hang(self.apps_path, seconds=2)
        for _ in range(3):
            # As a shell runs a completion with `<&-`.
            run = subprocess.run(["sh", "-c", 'exec "$0" "$@" <&-', BINARY, "cf", "push",
                                  "--generate-bash-completion"], env=self.env, cwd=self.tmp,
                                 capture_output=True, text=True, timeout=5)
            self.assertEqual((run.stdout, run.stderr, run.returncode), ("old-app\n", "", 0))
            self.wait_for_hang()
        self.assertEqual(len(self.refreshes()), 1)
        self.wait_for_refreshes()
        self.assertEqual(self.curl_paths(), [self.apps_path] + [
            page_path("apps", page, 2, space_guids=self.dev) for page in (2, 3)])
        self.assertEqual(self.names(self.apps_file), ["app1", "app2", "app3", "app4", "app5"])


class ChangedListTest(RefreshFaultsCase):
    def test_a_list_changed_after_its_expiry_is_refreshed(self):
        def touched():
            os.utime(self.apps_file)

        def restored_from_a_copy():
            copy = self.tmp / "apps-copy"
            shutil.copyfile(self.apps_file, copy)
            self.apps_file.unlink()
            shutil.copyfile(copy, self.apps_file)

        for change in (touched, restored_from_a_copy):
            with self.subTest(change.__name__):
                self.write_list(self.apps_file, ["old-app"], expired_ago=600)
                change()
                self.assertEqual(self.tab("cf", "push"), "old-app\n")
                self.wait_for_refreshes()
                self.assertEqual(self.names(self.apps_file),
                                 ["app1", "app2", "app3", "app4", "app5"])


class ServiceChainTest(RefreshFaultsCase):
    """The refresh of the zorvit-uaa instances list asks for the service, its
    plans, then the space's instances of those plans, a page at a time."""

    def setUp(self):
        super().setUp()
        world = self.cf_world()
        world["page_size"] = 1
        self.use_cf_world(world)
        self.uaa_list = self.space_dir / "service-instances" / "service-instances-zorvit-uaa"
        self.write_list(self.uaa_list, ["ghost-uaa"], expired_ago=600)
        plans = ",".join(p["guid"] for p in self.world["plans"] if p["name"] in ("Free", "Tiered"))
        self.instances_page_2 = page_path("service_instances", 2, 1, service_plan_guids=plans,
                                          space_guids=self.dev, type="managed")

    def test_a_failure_anywhere_in_the_chain_keeps_the_stale_list(self):
        cases = [
            ("the service", ["/v3/service_offerings"]),
            ("its plans", ["/v3/service_plans"]),
            ("its instances", ["/v3/service_instances"]),
            ("a later page of its instances", [self.instances_page_2]),
        ]
        for name, failing in cases:
            with self.subTest(name):
                self.write_list(self.uaa_list, ["ghost-uaa"], expired_ago=600)
                (self.uaa_list.parent / ".service-instances-zorvit-uaa.failed").unlink(
                    missing_ok=True)
                self.cf_log.unlink(missing_ok=True)
                self.fail_calls(*failing)
                before = self.snapshot(self.uaa_list)
                self.assertEqual(self.tab("uaa", "login"), "ghost-uaa\n")
                self.wait_for_refreshes()
                self.assertEqual(self.snapshot(self.uaa_list), before)
                self.assertTrue(
                    (self.uaa_list.parent / ".service-instances-zorvit-uaa.failed").exists())
                # Only the list the refresh was for: no plans list written on the way.
                self.assertEqual(self.list_folder(), self.in_space(
                    "apps", "service-instances/service-instances-zorvit-uaa",
                    "service-instances/.service-instances-zorvit-uaa.failed"))
                calls = len(self.cf_curl_calls())
                self.assertEqual(self.tab("uaa", "login"), "ghost-uaa\n")
                self.assertEqual((self.refreshes(), len(self.cf_curl_calls())), ([], calls))

        # The whole chain answers: the list is replaced, the record of failure gone.
        self.fail_calls()
        self.age_failure(self.uaa_list.parent / ".service-instances-zorvit-uaa.failed")
        self.assertEqual(self.tab("uaa", "login"), "ghost-uaa\n")
        self.wait_for_refreshes()
        self.assertEqual(self.tab("uaa", "login"), "uaa-one\nuaa-two\n")
        self.assertEqual(self.list_folder(), self.in_space(
            "apps", "service-instances/service-instances-zorvit-uaa"))

    def test_a_service_without_instances_drops_the_stale_list(self):
        world = self.cf_world()
        world["service_instances"] = [i for i in world["service_instances"]
                                      if i["name"] not in ("uaa-one", "uaa-two")]
        self.use_cf_world(world)
        self.assertEqual(self.tab("uaa", "login"), "ghost-uaa\n")
        self.wait_for_refreshes()
        self.assertEqual(self.list_folder(), self.in_space("apps"))

    def test_a_plans_refresh_keeps_the_stale_services_list(self):
        services = self.space_dir.parent / "services"
        plans = self.space_dir.parent / "plans-zorvit-uaa"
        self.write_list(services, ["zorvit-uaa"], expired_ago=600)
        self.write_list(plans, ["Old"], expired_ago=600)
        before = self.snapshot(services)
        self.assertEqual(self.tab("cf", "create-service", "zorvit-uaa"), "Old\n")
        self.wait_for_refreshes()
        self.assertEqual(self.names(plans), ["Free", "Tiered"])
        self.assertEqual(self.snapshot(services), before)

    def test_a_refresh_does_not_undo_cache_clear(self):
        # Cleared while the plans are asked for, which a lookup would keep.
        self.hang("/v3/service_plans*", seconds=2)
        self.assertEqual(self.tab("uaa", "login"), "ghost-uaa\n")
        self.wait_for_hang()
        self.assertEqual(self.zorvit("cache", "clear").status, 0)
        self.assertEqual(self.list_folder(), [])
        self.wait_for_refreshes()
        self.assertEqual(self.list_folder(), [])
        self.assertFalse((self.lookup / h(API) / h(USER)).exists())
