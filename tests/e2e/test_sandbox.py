"""`make demo` and `make sandbox`: the guided tour runs green on the simulated
platform, asking its Cloud Controller for v3 paths only, stops at the first
step that fails, and leaves no server and no temporary HOME behind, also when
interrupted; the sandbox's shell runs the simulated cf and zorvit with
completion loaded."""
import os
import re
import signal
import socket
import subprocess
import sys
import time
import unittest

import harness
from harness import BINARY, ZorvitTestCase

ROOT = harness.HERE.parents[1]
sys.path.insert(0, str(ROOT / "sandbox"))

import demo  # noqa: E402


class SandboxTestCase(ZorvitTestCase):
    """Runs the sandbox scripts with their temporary folders made in
    `self.scratch`, which must be empty again afterwards."""

    def setUp(self):
        super().setUp()
        self.scratch = self.tmp / "scratch"
        self.scratch.mkdir()
        self.env["TMPDIR"] = str(self.scratch)

    def script(self, name: str, zorvit: str = BINARY, *options: str) -> list:
        return [sys.executable, str(ROOT / "sandbox" / name), "--zorvit", zorvit, *options]

    def assert_nothing_left(self):
        self.assertEqual(list(self.scratch.iterdir()), [])

    def assert_closed(self, port: int):
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(("127.0.0.1", port), timeout=5).close()


class DemoTest(SandboxTestCase):
    def test_the_tour_shows_every_step_and_ends_well(self):
        # The tour's cf runs go to this test's log, which the harness holds to no v2 call.
        run = subprocess.run(self.script("demo.py", BINARY, "--cf-log", str(self.cf_log)),
                             env=self.env, capture_output=True, text=True, timeout=300)
        self.assertEqual((run.stderr, run.returncode), ("", 0), run.stdout)
        shown = [line for line in run.stdout.splitlines() if line.startswith("$ ")]
        self.assertEqual(shown, [step.shown() for step in demo.TOUR])
        self.assertIn("$ zorvit cf push <Tab>\n# Tab completes names", run.stdout)
        self.assertIn("\norders-api  turbine-dashboard  telemetry-ingest\n", run.stdout)
        self.assertTrue(run.stdout.endswith("Every step worked. `make sandbox` opens a shell "
                                            "on the same simulated platform to try more.\n"))
        self.assert_nothing_left()
        self.assert_closed(int(re.search(r"https://127\.0\.0\.1:(\d+)", run.stdout).group(1)))
        curled = [next(word for word in args if word.startswith("/"))
                  for args in self.cf_curl_calls()]
        self.assertEqual([path for path in curled if not path.startswith("/v3/")], [])
        # The two creations are v3 requests, and zorvit followed the platform's jobs.
        posts = [args for args in self.cf_curl_calls()
                 if args[:4] == ["-i", "/v3/service_instances", "-X", "POST"]]
        self.assertEqual(len(posts), 2)
        self.assertIn("/v3/jobs/", " ".join(curled))

    def test_the_first_step_that_fails_or_lacks_its_output_ends_the_tour(self):
        # (the stand-in zorvit, the step that fails, its output, the reason given)
        cases = [
            ("echo FAILED; exit 3", 0, "FAILED\n", "exit status 3"),
            ("exit 0", 1, "",
             "the output lacks 'orders-api', 'turbine-dashboard', 'telemetry-ingest'"),
        ]
        for script, failing, output, problem in cases:
            with self.subTest(script=script):
                fake = self.bin / "fake-zorvit"
                fake.write_text(f"#!/bin/sh\n{script}\n")
                fake.chmod(0o755)
                run = subprocess.run(self.script("demo.py", str(fake)), env=self.env,
                                     capture_output=True, text=True, timeout=120)
                step = demo.TOUR[failing].shown()
                self.assertEqual((run.stderr, run.returncode),
                                 (f"\ndemo: the step `{step[2:]}` failed: {problem}\n", 1))
                self.assertEqual(run.stdout.count("\n$ zorvit"), failing + 1)
                # The failing step's output is shown, then nothing more.
                self.assertTrue(run.stdout.endswith(
                    f"# {demo.TOUR[failing].explanation}\n{output}"), run.stdout)
                self.assert_nothing_left()

    def test_interrupted_it_stops_the_servers_and_removes_home(self):
        for number, status in ((signal.SIGINT, 130), (signal.SIGTERM, 143)):
            with self.subTest(signal=number):
                demo_run = subprocess.Popen(self.script("demo.py"), env=self.env,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            text=True, start_new_session=True)
                seen, port = "", None
                deadline = time.time() + 120
                # Once the UAA instance exists, the servers are up and HOME is full.
                while "$ zorvit uaa login" not in seen and time.time() < deadline:
                    line = demo_run.stdout.readline()
                    if not line:
                        break
                    seen += line
                port = int(re.search(r"https://127\.0\.0\.1:(\d+)", seen).group(1))
                # As a terminal's Ctrl-C reaches the whole foreground group.
                os.killpg(demo_run.pid, number)
                rest, errors = demo_run.communicate(timeout=60)
                self.assertEqual(demo_run.returncode, status, seen + rest + errors)
                self.assertTrue(errors.endswith(
                    "\ndemo: stopped; the simulated platform is gone\n"), errors)
                self.assert_nothing_left()
                self.assert_closed(port)


class SandboxShellTest(SandboxTestCase):
    def test_the_shell_runs_the_simulated_platform_and_cleans_up_after_it(self):
        commands = [
            "type -P cf zorvit",
            "zorvit login --us-west -u me@example.com -o zorvit-demo -s dev && zorvit cf apps",
            "complete -p zorvit >/dev/null && echo completion loaded",
            "exit 7",
        ]
        run = self.zorvit_pty(str(ROOT / "sandbox" / "shell.py"), "--zorvit", BINARY,
                              program=sys.executable, answers=commands, prompt="~ $ ",
                              timeout=120)
        # Without colour, carriage returns and bracketed-paste switches.
        output = re.sub(r"\x1b\[\?2004[hl]|\r", "", harness.plain(run.stdout))
        self.assertIn("zorvit sandbox: a simulated Zorvit platform", output)
        self.assertIn("  zorvit cf push <Tab>\n", output)
        bin_dir = re.search(r"\n(/\S+)/cf\n", output).group(1)
        self.assertTrue(bin_dir.startswith(str(self.scratch)), output)
        self.assertIn(f"\n{bin_dir}/zorvit\n", output)
        self.assertIn("Getting apps in org zorvit-demo / space dev as me@example.com...\nOK\n",
                      output)
        self.assertIn("\ncompletion loaded\n", output)
        # The shell's own status does not make `make sandbox` fail.
        self.assertEqual(run.status, 0)
        self.assert_nothing_left()
        self.assert_closed(int(re.search(r"UAA server at https://127\.0\.0\.1:(\d+)",
                                         output).group(1)))


if __name__ == "__main__":
    unittest.main()
