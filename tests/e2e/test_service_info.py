"""`zorvit service-info`: credentials read through a throw-away app binding
(its creation and the deletions followed through their Cloud Controller
jobs), printed in their exact form, and nothing left behind on any way out."""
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
GETTING = "Getting info for service instance creds\n"
UNABLE = GETTING + "FAILED\nUnable to get info for service instance creds\n"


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

    def job_polls(self):
        """The job paths cf was asked for, one a poll, in order."""
        return [args[0] for args in self.cf_curl_calls() if args[0].startswith("/v3/jobs/")]


class PrintTest(ServiceInfoTestCase):
    def test_credentials_in_their_exact_form(self):
        cases = [
            ({"b": 1, "a": {"x": "a&b"}},
             '{\n  "a": {\n    "x": "a\\u0026b"\n  },\n  "b": 1\n}'),
            # The Cloud Controller leaves out credentials it cannot read.
            (None, "null"),
            ({}, "{}"),
            ({"html": "<b>\u2028\u2029</b>", "pct": "100%s %d", "list": [1, "x", None, True], "e": []},
             '{\n  "e": [],\n  "html": "\\u003cb\\u003e\\u2028\\u2029\\u003c/b\\u003e",\n'
             '  "list": [\n    1,\n    "x",\n    null,\n    true\n  ],\n  "pct": "100%s %d"\n}'),
        ]
        for credentials, printed in cases:
            with self.subTest(credentials=credentials):
                self.world = sample_cf_world()
                if credentials is None:
                    self.world["failures"] = {"/v3/service_credential_bindings/*": {
                        "method": "GET", "stdout": {}}}
                self.with_instance(credentials=credentials or {})
                run = self.zorvit("si", "creds")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (f"{GETTING}{printed}\n", "", 0))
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
        self.assertEqual(run.stdout, GETTING + "{\n" + body.rstrip(",") + "\n}\n")

    def test_requests_and_clean_up(self):
        world = self.with_instance(credentials={"k": "v"})
        space = next(s for s in world["spaces"] if s["name"] == "dev")["guid"]
        instance = next(i for i in world["service_instances"] if i["name"] == "creds")["guid"]
        self.assertEqual(self.zorvit("si", "creds").status, 0)

        app_post, binding_post = self.posts()
        app_name = json.loads(app_post["body"])["name"]
        self.assertRegex(app_name, APP_NAME)
        self.assertEqual(app_post["body"], '{"name":"%s","relationships":{"space":{"data":'
                         '{"guid":"%s"}}}}' % (app_name, space))
        after = self.cf_world()
        app = next(e["guid"] for e in after["events"] if e["kind"] == "apps")
        binding = next(e["guid"] for e in after["events"] if e["kind"] == "bindings")
        self.assertEqual(binding_post["body"], '{"type":"app","relationships":{"service_instance":'
                         '{"data":{"guid":"%s"}},"app":{"data":{"guid":"%s"}}}}' % (instance, app))
        # The bodies travel in private files, never on the command line.
        for post in (app_post, binding_post):
            self.assertEqual(post["args"][:6], ["curl", "-i", post["args"][2], "-X", "POST", "-d"])
            self.assertTrue(post["args"][6].startswith("@"))
            self.assertEqual(post["body_file_mode"], "0o600")
            self.assertFalse(os.path.exists(post["args"][6][1:]))

        # The binding is made in a job: its GUID comes from the list, its
        # credentials once the job has ended; each deletion's job is followed
        # to its end, the binding's before the app's.
        jobs = {job["operation"]: f"/v3/jobs/{job['guid']}" for job in after["jobs"]}
        self.assertEqual(list(jobs), ["service_bindings.create", "service_bindings.delete",
                                      "app.delete"])
        self.assertEqual(self.cf_curl_calls(), [
            [f"/v3/service_instances?space_guids={space}&type=managed&names=creds&per_page=5000"],
            app_post["args"][1:],
            binding_post["args"][1:],
            [f"/v3/service_credential_bindings?app_guids={app}&service_instance_guids={instance}"
             "&per_page=5000"],
            [jobs["service_bindings.create"]],
            [f"/v3/service_credential_bindings/{binding}/details"],
            ["-i", f"/v3/service_credential_bindings/{binding}", "-X", "DELETE"],
            [jobs["service_bindings.delete"]],
            ["-i", f"/v3/apps/{app}", "-X", "DELETE"],
            [jobs["app.delete"]],
        ])
        self.assertEqual([(e["action"], e["kind"]) for e in after["events"]],
                         [("create", "apps"), ("create", "bindings"),
                          ("delete", "bindings"), ("delete", "apps")])
        self.assert_nothing_left()


class JobTest(ServiceInfoTestCase):
    def test_jobs_still_running_are_polled_to_their_end(self):
        # Each job answers PROCESSING, then POLLING, then its end.
        self.world["job_polls"] = 2
        self.with_instance(credentials={"k": "v"})
        started = time.monotonic()
        run = self.zorvit("si", "creds")
        elapsed = time.monotonic() - started
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (GETTING + '{\n  "k": "v"\n}\n', "", 0))
        jobs = self.cf_world()["jobs"]
        self.assertEqual([(job["operation"], job["polls"], job["finished"]) for job in jobs],
                         [("service_bindings.create", 2, True),
                          ("service_bindings.delete", 2, True), ("app.delete", 2, True)])
        polls = self.job_polls()
        self.assertEqual(polls, [f"/v3/jobs/{job['guid']}" for job in jobs for _ in range(3)])
        # The credentials are read once the binding's creation has ended.
        paths = [args[-1] if args[0] != "-i" else args[1] for args in self.cf_curl_calls()]
        details = next(i for i, p in enumerate(paths) if p.endswith("/details"))
        self.assertEqual(paths[details - 3:details], polls[:3])
        # Polls after 1 s, 1.5 s and 2.25 s for each of the three jobs: never at once.
        self.assertGreaterEqual(elapsed, 3 * (1 + 1.5 + 2.25))
        self.assert_nothing_left()


class FailureTest(ServiceInfoTestCase):
    def test_a_refused_binding_deletes_the_app(self):
        cases = [
            # The broker refuses: the binding's job ends FAILED.
            ("bind_error", {"bind_error": "not ready"}, {}),
            # The Cloud Controller refuses at once (422).
            ("plan not bindable", {}, {"bindable": False}),
        ]
        for why, instance, plan in cases:
            with self.subTest(why):
                self.world = sample_cf_world()
                next(p for p in self.world["plans"] if p["name"] == "Standard").update(plan)
                self.with_instance(credentials={"k": "v"}, **instance)
                self.cf_log.unlink(missing_ok=True)
                run = self.zorvit("si", "creds")
                self.assertEqual((run.stdout, run.stderr, run.status), (UNABLE, "", 1))
                app = next(e["guid"] for e in self.cf_world()["events"] if e["kind"] == "apps")
                self.assertEqual(self.cf_curl_calls()[-2],
                                 ["-i", f"/v3/apps/{app}", "-X", "DELETE"])
                self.assertFalse(any(p.endswith("/details") for args in self.cf_curl_calls()
                                     for p in args))
                self.assert_nothing_left()

    def test_failing_app_creation_creates_nothing(self):
        refusal = json.dumps({"errors": [{"detail": "You have exceeded your organization's "
                                          "memory limit: app requested more memory than available",
                                          "title": "CF-UnprocessableEntity", "code": 10008}]})
        cases = [
            ("cf fails", {"exit": 1, "stderr": ""}),
            ("the Cloud Controller refuses",
             {"stdout": "HTTP/1.1 422 Unprocessable Entity\r\nContent-Length: %d\r\n"
                        "Content-Type: application/json; charset=utf-8\r\n\r\n%s\n"
                        % (len(refusal), refusal), "exit": 0}),
        ]
        for why, failure in cases:
            with self.subTest(why):
                self.world = sample_cf_world()
                self.world["failures"] = {"/v3/apps": {"method": "POST", **failure}}
                self.with_instance(credentials={"k": "v"})
                self.cf_log.unlink(missing_ok=True)
                run = self.zorvit("si", "creds")
                self.assertEqual((run.stdout, run.stderr, run.status), (UNABLE, "", 1))
                self.assertEqual(len(self.posts()), 1)
                self.assert_nothing_left()

    def test_failing_deletions_do_not_hide_the_credentials(self):
        self.world["failures"] = {"/v3/*": {"method": "DELETE", "exit": 1}}
        self.with_instance(credentials={"k": "v"})
        run = self.zorvit("si", "creds")
        self.assertEqual((run.stdout, run.status), (GETTING + '{\n  "k": "v"\n}\n', 0))
        self.assertEqual([c[-1] for c in self.cf_curl_calls()][-2:], ["DELETE", "DELETE"])

    def test_a_failing_deletion_says_once_what_is_left(self):
        cases = [
            ("/v3/apps/*", ""),
            ("/v3/*", ", still bound to service instance creds,"),
            # The app's deletion takes the binding along: nothing is left.
            ("/v3/service_credential_bindings/*", None),
        ]
        for path, bound in cases:
            with self.subTest(path=path):
                self.world = sample_cf_world()
                self.world["failures"] = {path: {"method": "DELETE", "exit": 1, "stderr": ""}}
                self.with_instance(credentials={"k": "v"})
                run = self.zorvit("si", "creds")
                self.assertEqual((run.stdout, run.status), (GETTING + '{\n  "k": "v"\n}\n', 0))
                app = json.loads(self.posts()[-2]["body"])["name"]
                self.assertEqual(run.stderr, "" if bound is None else (
                    f"The temporary application {app}{bound} could not be deleted: "
                    f'remove it with "cf delete {app} -f"\n'))
                self.assertEqual([a["name"] for a in self.cf_world()["apps"]][2:],
                                 [] if bound is None else [app])

    def test_instance_not_found_or_not_unique(self):
        self.with_instance(credentials={})
        self.world["service_instances"] += [
            {"name": "twice", "org": "org1", "space": "dev", "service": "zorvit-asset",
             "plan": "Standard"},
            {"name": "twice", "org": "org1", "space": "dev", "service": "zorvit-uaa",
             "plan": "Free"},
            # Only managed instances are read through a binding.
            {"name": "ups", "org": "org1", "space": "dev", "type": "user-provided",
             "credentials": {"k": "v"}},
        ]
        self.use_cf_world(self.world)
        for name in ("missing", "twice", "ups"):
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

    def wait_for(self, ready, what):
        deadline = time.time() + 30
        while not ready() and time.time() < deadline:
            time.sleep(0.05)
        self.assertTrue(ready(), f"cf never reached {what}")

    def start(self):
        """Starts `zorvit si creds` as a terminal's foreground job."""
        self.with_instance(credentials={"k": "v"})
        process = subprocess.Popen([BINARY, "si", "creds"], env=self.env, cwd=self.tmp,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, start_new_session=True)
        self.addCleanup(process.wait)
        return process

    def start_interrupted(self, hang_path, when, method="POST", sig=signal.SIGINT, seconds=None):
        """Starts `zorvit si creds` and sends `sig` to the job once cf
        stands still in the request."""
        mark = self.tmp / "hanging"
        mark.unlink(missing_ok=True)
        hang = {"method": method, "when": when, "mark": str(mark)}
        if seconds is not None:
            hang["seconds"] = seconds
        self.world.setdefault("hangs", {})[hang_path] = hang
        process = self.start()
        self.wait_for(mark.exists, hang_path)
        os.killpg(process.pid, sig)
        return process

    def finish(self, process):
        stdout, stderr = process.communicate(timeout=60)
        return stdout.decode(), stderr.decode(), process.returncode

    def test_ctrl_c_leaves_nothing_behind(self):
        cases = [
            # While the app is made: before it exists, and once it does.
            ("/v3/apps", "before", "POST", None),
            ("/v3/apps", "after", "POST", None),
            ("/v3/service_credential_bindings", "before", "POST", None),
            ("/v3/service_credential_bindings", "after", "POST", None),
            # While a poll of the binding's job stands still (the polls of
            # the clean-up then stand still a moment too).
            ("/v3/jobs/*", "before", "GET", 1),
        ]
        for path, when, method, seconds in cases:
            with self.subTest(path=path, when=when):
                self.world = sample_cf_world()
                process = self.start_interrupted(path, when, method, seconds=seconds)
                self.assertEqual(self.finish(process), (GETTING, "", 130))
                self.assert_nothing_left()

    def test_ctrl_c_between_polls_of_the_binding_job(self):
        # The binding's job is still running at its first poll; the signal
        # comes while zorvit waits for the next.
        self.world["job_polls"] = 1
        process = self.start()

        def polled_once():
            jobs = self.cf_world()["jobs"]
            return bool(jobs) and jobs[0]["polls"] == 1

        self.wait_for(polled_once, "the first poll of the binding's job")
        os.killpg(process.pid, signal.SIGINT)
        self.assertEqual(self.finish(process), (GETTING, "", 130))
        self.assertFalse(any(p.endswith("/details") for args in self.cf_curl_calls()
                             for p in args))
        self.assert_nothing_left()

    def test_a_second_ctrl_c_does_not_stop_the_clean_up(self):
        cases = [
            # The app's deletion stands still.
            ("/v3/apps/*", "DELETE"),
            # A poll of the job of the app's deletion stands still.
            ("/v3/jobs/*", "GET"),
        ]
        for path, method in cases:
            with self.subTest(path=path):
                self.world = sample_cf_world()
                cleaning = self.tmp / "cleaning"
                cleaning.unlink(missing_ok=True)
                self.world["hangs"] = {path: {"method": method, "when": "before",
                                              "mark": str(cleaning), "seconds": 1.5}}
                process = self.start_interrupted("/v3/service_credential_bindings", "after")
                self.wait_for(cleaning.exists, path)
                os.killpg(process.pid, signal.SIGINT)
                stdout, stderr, status = self.finish(process)
                self.assertEqual(status, 130, stderr)
                self.assert_nothing_left()

    def test_terminate_and_hang_up_end_with_their_status(self):
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig):
                self.world = sample_cf_world()
                process = self.start_interrupted("/v3/service_credential_bindings", "after",
                                                 sig=sig)
                self.assertEqual(self.finish(process)[2], 128 + sig)
                self.assert_nothing_left()


if __name__ == "__main__":
    unittest.main()
