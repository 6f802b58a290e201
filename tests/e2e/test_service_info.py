"""`zorvit service-info`: credentials read through a throw-away app binding,
printed in their exact form, and nothing left behind on any way out."""
import json
import os
import pathlib
import re
import signal
import subprocess
import time
import unittest

from harness import BINARY, ZorvitTestCase, sample_cf_world

APP_NAME = re.compile(r"^zorvit-cli-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")


class ServiceInfoTestCase(ZorvitTestCase):
    def setUp(self):
        super().setUp()
        self.world = sample_cf_world()
        self.write_cf_config(org="org1", space="dev")

    def with_instance(self, name="creds", **fields):
        """Adds an instance of zorvit-asset in org1/dev and makes the world current."""
        self.world["service_instances"].append(
            {"name": name, "org": "org1", "space": "dev", "service": "zorvit-asset",
             "plan": "Standard", **fields})
        return self.use_cf_world(self.world)

    def assert_nothing_left(self):
        world = self.cf_world()
        self.assertEqual([a["name"] for a in world["apps"]], ["app1", "app2"])
        self.assertEqual(world["bindings"], [])

    def posts(self):
        return [call for call in self.cf_calls() if "POST" in call["args"]]


class PrintTest(ServiceInfoTestCase):
    def test_credentials_in_their_exact_form(self):
        cases = [
            ({"b": 1, "a": {"x": "a&b"}},
             '{\n  "a": {\n    "x": "a\\u0026b"\n  },\n  "b": 1\n}'),
            (None, "null"),
            ({}, "{}"),
            ({"html": "<b>\u2028\u2029</b>", "pct": "100%s %d", "list": [1, "x", None, True], "e": []},
             '{\n  "e": [],\n  "html": "\\u003cb\\u003e\\u2028\\u2029\\u003c/b\\u003e",\n'
             '  "list": [\n    1,\n    "x",\n    null,\n    true\n  ],\n  "pct": "100%s %d"\n}'),
        ]
        for credentials, printed in cases:
            with self.subTest(credentials=credentials):
                self.world = sample_cf_world()
                self.with_instance(credentials=credentials)
                run = self.zorvit("si", "creds")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (f"Getting info for service instance creds\n{printed}\n", "", 0))
                self.assert_nothing_left()

    def test_numbers_print_as_the_shortest_double(self):
        # Written into the world file as raw JSON so the exact number texts reach cf.
        numbers = {"1000000": "1e+06", "123456": "123456", "1e-05": "1e-05", "0.0001": "0.0001",
                   "1234567": "1.234567e+06", "-0.5": "-0.5", "1.5e300": "1.5e+300",
                   "12345678901234567890": "1.2345678901234567e+19", "0.1": "0.1", "100.25": "100.25"}
        self.with_instance(credentials={})
        world_file = pathlib.Path(self.env["FAKE_CF_WORLD"])
        members = ",".join(f'"n{i:02d}": {raw}' for i, raw in enumerate(numbers))
        world_file.write_text(world_file.read_text().replace(
            '"credentials": {}', '"credentials": {' + members + "}"))
        run = self.zorvit("service-info", "creds")
        self.assertEqual(run.status, 0, run.stderr)
        body = "\n".join(f'  "n{i:02d}": {shown},' for i, shown in enumerate(numbers.values()))
        self.assertEqual(run.stdout, "Getting info for service instance creds\n{\n" +
                         body.rstrip(",") + "\n}\n")

    def test_requests_and_clean_up(self):
        world = self.with_instance(credentials={"k": "v"})
        space = next(s for s in world["spaces"] if s["name"] == "dev")
        instance = next(i for i in world["service_instances"] if i["name"] == "creds")
        self.assertEqual(self.zorvit("si", "creds").status, 0)

        calls = self.cf_curl_calls()
        self.assertEqual(len(calls), 5, calls)
        self.assertEqual(calls[0], ["/v2/spaces/" + space["guid"] + "/service_instances?q=name:creds"])
        app_post, binding_post = self.posts()
        app_name = json.loads(app_post["body"])["name"]
        self.assertRegex(app_name, APP_NAME)
        self.assertEqual(app_post["body"], '{"name":"%s","space_guid":"%s","memory": 1,"instances": 1}'
                         % (app_name, space["guid"]))
        events = self.cf_world()["events"]
        app_guid = next(e["guid"] for e in events if e["kind"] == "apps")
        binding_guid = next(e["guid"] for e in events if e["kind"] == "bindings")
        self.assertEqual(binding_post["body"], '{"service_instance_guid":"%s","app_guid":"%s"}'
                         % (instance["guid"], app_guid))
        # The bodies travel in private files, never on the command line.
        for post in (app_post, binding_post):
            self.assertEqual(post["args"][:5], ["curl", post["args"][1], "-X", "POST", "-d"])
            self.assertTrue(post["args"][5].startswith("@"))
            self.assertEqual(post["body_file_mode"], "0o600")
            self.assertFalse(os.path.exists(post["args"][5][1:]))
        # The binding goes first, then the app.
        self.assertEqual(calls[3:], [[f"/v2/service_bindings/{binding_guid}", "-X", "DELETE"],
                                     [f"/v2/apps/{app_guid}", "-X", "DELETE"]])
        self.assertEqual([(e["action"], e["kind"]) for e in events],
                         [("create", "apps"), ("create", "bindings"),
                          ("delete", "bindings"), ("delete", "apps")])
        self.assert_nothing_left()


class FailureTest(ServiceInfoTestCase):
    def test_failing_binding_deletes_the_app(self):
        self.with_instance(credentials={"k": "v"}, bind_error="Service broker error: not ready")
        run = self.zorvit("si", "creds")
        self.assertEqual((run.stdout, run.status), (
            "Getting info for service instance creds\nFAILED\n"
            "Unable to get info for service instance creds\n", 1))
        self.assertEqual([c[-2:] for c in self.cf_curl_calls()][-1], ["-X", "DELETE"])
        self.assert_nothing_left()

    def test_failing_app_creation_creates_nothing(self):
        self.world["failures"] = {"/v2/apps": {"method": "POST", "exit": 1}}
        self.with_instance(credentials={"k": "v"})
        run = self.zorvit("si", "creds")
        self.assertEqual((run.stdout, run.status), (
            "Getting info for service instance creds\nFAILED\n"
            "Unable to get info for service instance creds\n", 1))
        self.assertEqual(len(self.posts()), 1)
        self.assert_nothing_left()

    def test_failing_deletions_do_not_hide_the_credentials(self):
        self.world["failures"] = {"/v2/*": {"method": "DELETE", "exit": 1}}
        self.with_instance(credentials={"k": "v"})
        run = self.zorvit("si", "creds")
        self.assertEqual((run.stdout, run.status),
                         ('Getting info for service instance creds\n{\n  "k": "v"\n}\n', 0))
        self.assertEqual([c[-1] for c in self.cf_curl_calls()][-2:], ["DELETE", "DELETE"])

    def test_a_failing_deletion_says_once_what_is_left(self):
        cases = [
            ("/v2/apps/*", ""),
            ("/v2/*", ", still bound to service instance creds,"),
            # The app's deletion takes the binding along: nothing is left.
            ("/v2/service_bindings/*", None),
        ]
        for path, bound in cases:
            with self.subTest(path=path):
                self.world = sample_cf_world()
                self.world["failures"] = {path: {"method": "DELETE", "exit": 1, "stderr": ""}}
                self.with_instance(credentials={"k": "v"})
                run = self.zorvit("si", "creds")
                self.assertEqual((run.stdout, run.status),
                                 ('Getting info for service instance creds\n{\n  "k": "v"\n}\n', 0))
                app = json.loads(self.posts()[-2]["body"])["name"]
                self.assertEqual(run.stderr, "" if bound is None else (
                    f"The temporary application {app}{bound} could not be deleted: "
                    f'remove it with "cf delete {app} -f"\n'))
                self.assertEqual([a["name"] for a in self.cf_world()["apps"]][2:],
                                 [] if bound is None else [app])

    def test_instance_not_found_or_not_unique(self):
        self.with_instance(credentials={})
        self.world["service_instances"].append(
            {"name": "twice", "org": "org1", "space": "dev", "service": "zorvit-asset", "plan": "Standard"})
        self.world["service_instances"].append(
            {"name": "twice", "org": "org1", "space": "dev", "service": "zorvit-uaa", "plan": "Free"})
        self.use_cf_world(self.world)
        for name in ("missing", "twice"):
            with self.subTest(name=name):
                run = self.zorvit("si", name)
                self.assertEqual((run.stdout, run.status),
                                 (f"FAILED\nUnique service instance {name} not found\n", 1))
        self.assertEqual(self.posts(), [])

    def test_usage_errors(self):
        self.with_instance(credentials={})
        for args in ([], ["a", "b"]):
            with self.subTest(args=args):
                run = self.zorvit("service-info", *args)
                self.assertEqual(run.status, 1)
                self.assertTrue(run.stdout.startswith("Incorrect Usage\n\nNAME:\n"), run.stdout)
        self.assertEqual(self.cf_calls(), [])


class CompletionTest(ServiceInfoTestCase):
    def test_instance_names_then_nothing(self):
        self.with_instance(credentials={})
        run = self.zorvit("si", "--generate-bash-completion")
        self.assertEqual((run.stdout, run.status), ("uaa-one\nuaa-two\nasset-one\ncreds\n", 0))
        run = self.zorvit("si", "creds", "--generate-bash-completion")
        self.assertEqual((run.stdout, run.stderr, run.status), ("", "", 0))


class InterruptTest(ServiceInfoTestCase):
    """Ctrl-C reaches the whole foreground process group: zorvit and its cf."""

    def wait_for(self, mark):
        deadline = time.time() + 30
        while not mark.exists() and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(mark.exists(), f"cf never reached {mark.name}")

    def start_interrupted(self, hang_path, when, sig=signal.SIGINT):
        """Starts `zorvit si creds` as a terminal's foreground job and sends
        `sig` to the job once cf stands still in the request."""
        mark = self.tmp / "hanging"
        mark.unlink(missing_ok=True)
        self.world.setdefault("hangs", {})[hang_path] = {"method": "POST", "when": when,
                                                         "mark": str(mark)}
        self.with_instance(credentials={"k": "v"})
        process = subprocess.Popen([BINARY, "si", "creds"], env=self.env, cwd=self.tmp,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(process.wait)
        self.wait_for(mark)
        os.killpg(process.pid, sig)
        return process

    def run_interrupted(self, hang_path, when, sig=signal.SIGINT):
        process = self.start_interrupted(hang_path, when, sig)
        stdout, stderr = process.communicate(timeout=30)
        return stdout.decode(), stderr.decode(), process.returncode

    def test_ctrl_c_leaves_nothing_behind(self):
        for path, when in (("/v2/service_bindings", "after"), ("/v2/service_bindings", "before"),
                           ("/v2/apps", "after"), ("/v2/apps", "before")):
            with self.subTest(path=path, when=when):
                self.world = sample_cf_world()
                stdout, stderr, status = self.run_interrupted(path, when)
                self.assertEqual(status, 130)
                self.assertEqual(stdout, "Getting info for service instance creds\n")
                self.assertNotIn("panic", stderr.lower())
                self.assert_nothing_left()

    def test_a_second_ctrl_c_does_not_stop_the_clean_up(self):
        deleting = self.tmp / "deleting"
        self.world["hangs"] = {"/v2/apps/*": {"method": "DELETE", "when": "before",
                                              "mark": str(deleting), "seconds": 1.5}}
        process = self.start_interrupted("/v2/service_bindings", "after")
        self.wait_for(deleting)
        os.killpg(process.pid, signal.SIGINT)
        _, stderr = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 130, stderr)
        self.assert_nothing_left()

    def test_terminate_and_hang_up_end_with_their_status(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig):
                self.world = sample_cf_world()
                _, _, status = self.run_interrupted("/v2/service_bindings", "after", sig)
                self.assertEqual(status, 128 + sig)
                self.assert_nothing_left()


if __name__ == "__main__":
    unittest.main()
