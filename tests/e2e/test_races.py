"""Interrupted and concurrent runs: a SIGKILL in the middle of a save leaves
each stored file old or new, never torn, and no temporary file behind; two
runs that save at once leave one valid file holding one of their results."""
import json
import os
import random
import signal
import subprocess
import time

import uaa_fixture
from bad_input import PANIC, stray_temporary_files
from harness import BINARY, ZorvitTestCase, sample_cf_world
from test_cf_command import API, USER, h

KILLS = 30


class RaceTestCase(ZorvitTestCase):

    def start(self, *args: str) -> subprocess.Popen:
        return subprocess.Popen([BINARY, *args], env=self.env, cwd=self.tmp,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def finish(self, process: subprocess.Popen):
        stdout, stderr = process.communicate(timeout=120)
        self.assertNotIn(PANIC, (stdout + stderr).decode(errors="replace"))
        return process.returncode

    def kill_after(self, process: subprocess.Popen, seconds: float):
        time.sleep(seconds)
        process.send_signal(signal.SIGKILL)
        process.communicate(timeout=60)

    def many_apps(self, count: int):
        """The sample world with `count` apps in org1/dev, targeted, the
        Cloud Controller answering 1000 a page; the world and the path of
        that space's cached app list."""
        world = sample_cf_world()
        world["apps"] = [{"name": f"app-{n:05}", "org": "org1", "space": "dev"}
                         for n in range(count)]
        # A list read over several pages can be stopped between them.
        world["page_size"] = 1000
        self.use_cf_world(world)
        self.write_cf_config(org="org1", space="dev")
        path = (self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER) / h("org1") / h("dev") /
                "apps")
        return world, path

    def assert_no_stray_files(self):
        self.assertEqual(stray_temporary_files(self.home / ".zorvit"), [])


class KilledSaveTest(RaceTestCase):
    """Each case: the file as one complete run leaves it (new), the file as
    it was (old), and runs killed at random moments in between."""

    def killed_runs(self, path, old: bytes, new: bytes, args, spread: float, valid=None):
        rng = random.Random(1234)
        for attempt in range(KILLS):
            path.write_bytes(old)
            process = self.start(*args)
            self.kill_after(process, rng.uniform(0, spread))
            if path.exists():
                now = path.read_bytes()
                if now not in (old, new):
                    self.assertTrue(valid and valid(now), f"attempt {attempt}: torn file "
                                    f"{now[:200]!r}")
            else:
                self.assertIsNotNone(valid, f"attempt {attempt}: the file is gone")
            self.assert_no_stray_files()

    def test_cache_config(self):
        self.write_cf_config()
        path = self.home / ".zorvit" / "cache_config"
        self.assertEqual(self.zorvit("cache", "config", "all-timeouts", "100").status, 0)
        old = path.read_bytes()
        self.assertEqual(self.zorvit("cache", "config", "all-timeouts", "200").status, 0)
        new = path.read_bytes()
        self.killed_runs(path, old, new, ("cache", "config", "all-timeouts", "200"), 0.15)

    def test_targets_file(self):
        # A large file (thousands of contexts) makes the write long enough to hit.
        world = self.use_cf_world(sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        guid = next(i["guid"] for i in world["service_instances"] if i["name"] == "uaa-one")
        token = uaa_fixture.jwt({"client_id": "c", "exp": 4102444800}) + "x" * 400
        contexts = {f"client-{n:05}": {"client_id": f"client-{n:05}", "access_token": token,
                                       "token_type": "bearer"} for n in range(3000)}
        targets = [{"url": "https://uaa-one.example.com", "cf_url": f"/v3/service_instances/{guid}",
                    "contexts": contexts}]
        path = self.home / ".zorvit" / "uaac.json"
        path.parent.mkdir(mode=0o700, exist_ok=True)
        path.write_text(json.dumps(targets, indent=2))
        self.assertEqual(self.zorvit("uaa", "target", "1").status, 0)
        old = path.read_bytes()
        self.assertEqual(self.zorvit("uaa", "target", "2").status, 0)
        new = path.read_bytes()
        self.assertNotEqual(old, new)
        self.killed_runs(path, old, new, ("uaa", "target", "2"), 0.6)

    def test_cache_list(self):
        world, path = self.many_apps(5000)
        started = time.monotonic()
        self.assertEqual(self.zorvit("cf", "push", "--generate-bash-completion").status, 0)
        # Kills are spread over the whole of a run: each page, and the save.
        spread = time.monotonic() - started
        entry = json.loads(path.read_text())
        entry["Expires"] = "2001-01-01T00:00:00Z"
        old = json.dumps(entry, separators=(",", ":")).encode()

        def refilled(content: bytes) -> bool:
            items = json.loads(content)["Items"]
            return [i["Name"] for i in items] == [a["name"] for a in world["apps"]]

        # A stale list is dropped before it is refilled: absent is a valid moment.
        self.killed_runs(path, old, old, ("cf", "push", "--generate-bash-completion"), spread,
                         valid=lambda content: content is None or refilled(content))


class ConcurrentRunsTest(RaceTestCase):

    def test_two_logins_at_once(self):
        server = uaa_fixture.start_uaa(self)
        world = sample_cf_world()
        world["service_instances"][0]["credentials"]["uri"] = server.url
        self.use_cf_world(world)
        self.write_cf_config(org="org1", space="dev")
        path = self.home / ".zorvit" / "uaac.json"
        for attempt in range(5):
            path.unlink(missing_ok=True)
            first = self.start("uaa", "login", "uaa-one", "admin", "-s", uaa_fixture.ADMIN_SECRET,
                               "--ca-cert", server.ca_file)
            second = self.start("uaa", "login", "uaa-one", "app", "bob", "-s",
                                uaa_fixture.APP_SECRET, "-p", uaa_fixture.BOB_PASSWORD,
                                "--ca-cert", server.ca_file)
            self.assertEqual((self.finish(first), self.finish(second)), (0, 0))
            targets = json.loads(path.read_text())
            self.assertEqual(len(targets), 1, attempt)
            contexts = targets[0]["contexts"]
            # The last writer wins: one of the two log-ins, or (read after the
            # other's write) both.
            self.assertIn(sorted(contexts), (["admin"], ["bob"], ["admin", "bob"]), attempt)
            self.assertEqual(sum(bool(c.get("current")) for c in contexts.values()), 1)
            self.assert_no_stray_files()

    def test_two_completions_refill_one_list(self):
        world, path = self.many_apps(2000)
        names = "".join(a["name"] + "\n" for a in world["apps"])
        for attempt in range(8):
            path.unlink(missing_ok=True)
            runs = [self.start("cf", "push", "--generate-bash-completion") for _ in range(2)]
            outputs = [run.communicate(timeout=120)[0].decode() for run in runs]
            self.assertEqual(outputs, [names, names], attempt)
            items = json.loads(path.read_text())["Items"]
            self.assertEqual([i["Name"] for i in items], [a["name"] for a in world["apps"]])
            self.assert_no_stray_files()
