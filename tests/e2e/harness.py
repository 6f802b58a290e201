"""Shared fixture of the end-to-end tests: the real binary in a fresh HOME,
with a fake `cf` first on PATH and a clean environment."""
import json
import os
import pathlib
import pty
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import time
import unittest
from dataclasses import dataclass
from typing import Optional

HERE = pathlib.Path(__file__).resolve().parent
FAKES = HERE / "fakes"
sys.path.insert(0, str(FAKES))

import cf_config  # noqa: E402  (beside the fake cf)
import cloud_controller  # noqa: E402
import simulator  # noqa: E402
BINARY = os.environ.get("ZORVIT_BIN", str(HERE.parents[1] / "build" / "zorvit"))
DRIVERS = pathlib.Path(os.environ.get("ZORVIT_DRIVERS", str(HERE.parents[1] / "build-test" / "drivers")))

_COLOUR = re.compile(r"\x1b\[[0-9;]*[mK]")


def plain(text: str) -> str:
    """`text` without colour sequences."""
    return _COLOUR.sub("", text)


@dataclass
class Run:
    stdout: str
    stderr: str
    status: int
    # For a run on a pseudo-terminal: whether the terminal echoed input when it ended.
    echo: Optional[bool] = None


class ZorvitTestCase(unittest.TestCase):
    """Gives each test a temporary HOME, a bin folder with the fake cf, and
    helpers to run the binary and read what cf was asked to do."""

    maxDiff = None

    def setUp(self):
        self.tmp = pathlib.Path(tempfile.mkdtemp(prefix="zorvit-e2e-"))
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        self.platform = simulator.Platform(self.tmp)
        self.home = self.platform.home
        self.bin = self.platform.bin
        self.cf_log = self.platform.cf_log
        self.env = self.platform.env
        self.env.setdefault("ASAN_OPTIONS", "detect_leaks=1")
        # The Cloud Controller's v2 API is off on current platforms: a call
        # to it anywhere fails the test that made it.
        self.addCleanup(self.assert_no_v2_calls)

    # A test that passes a v2 path through on purpose (`zorvit cf curl /v2/...`) says so.
    v2_calls_expected = False

    def assert_no_v2_calls(self):
        if self.v2_calls_expected:
            return
        v2 = [args for args in self.cf_args() if any("/v2/" in word for word in args)]
        self.assertEqual(v2, [], "cf was asked for the Cloud Controller's v2 API")

    def install_fake(self, name: str, source: Optional[pathlib.Path] = None):
        """Puts an executable wrapper named `name` on PATH that runs the fake
        script with this interpreter (the test's own Python)."""
        simulator.install_wrapper(self.bin, name, source or FAKES / name)

    def zorvit(self, *args: str, env: Optional[dict] = None, stdin=None,
               input: Optional[str] = None, unset=()) -> Run:
        """Runs the binary with pipes (no terminal): exact stdout, stderr, status."""
        run_env = dict(self.env)
        run_env.update(env or {})
        for name in unset:
            run_env.pop(name, None)
        result = subprocess.run(
            [BINARY, *args], env=run_env, cwd=self.tmp, timeout=60,
            stdin=stdin if stdin is not None else (None if input is not None else subprocess.DEVNULL),
            input=input.encode() if input is not None else None, capture_output=True)
        return Run(result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace"),
                   result.returncode)

    def zorvit_pty(self, *args: str, answers=(), env: Optional[dict] = None,
                   program: Optional[str] = None, timeout: float = 30,
                   prompt: Optional[str] = None) -> Run:
        """Runs the binary on a pseudo-terminal, typing each answer once the
        output has been quiet for a moment or, with `prompt`, once the output
        since the last answer ends with `prompt` (colour aside), so that an
        answer is never typed, and echoed, before a slow command asks.
        Returns everything the terminal showed (stdout and stderr together)
        as stdout."""
        run_env = dict(self.env)
        run_env.update(env or {})
        pid, fd = pty.fork()
        if pid == 0:
            os.chdir(self.tmp)
            os.execve(program or BINARY, [program or BINARY, *args], run_env)
        output = b""
        asked_from = 0
        pending = list(answers)
        deadline = time.time() + timeout
        while time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.3 if prompt is None else 0.05)
            if ready:
                try:
                    chunk = os.read(fd, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                output += chunk
            if prompt is None:
                asking = not ready
            else:
                asking = plain(output[asked_from:].decode(errors="replace")).endswith(prompt)
            if pending and asking:
                os.write(fd, (pending.pop(0) + "\n").encode())
                asked_from = len(output)
        # The master side reads the terminal's settings as the program left
        # them (the loop above ends once it has closed the terminal).
        echo = bool(termios.tcgetattr(fd)[3] & termios.ECHO)
        # Closing the terminal first hangs up a program still running at the
        # deadline, so that the wait below ends.
        os.close(fd)
        _, status = os.waitpid(pid, 0)
        return Run(output.decode(errors="replace").replace("\r\n", "\n"), "",
                   os.waitstatus_to_exitcode(status), echo)

    def cf_calls(self):
        """Every invocation of the fake cf, in order."""
        if not self.cf_log.exists():
            return []
        return [json.loads(line) for line in self.cf_log.read_text().splitlines() if line]

    def cf_args(self):
        return [call["args"] for call in self.cf_calls()]

    # --- The fake cf's Cloud Foundry world and configuration -----------------

    def use_cf_world(self, world: dict) -> dict:
        """Makes `world` (see fakes/cloud_controller.py) the fake cf's Cloud
        Foundry: `cf curl` answers from it and changes it. Returns the world
        with its GUIDs filled in."""
        return self.platform.use_world(json.loads(json.dumps(world)))

    def cf_world(self) -> dict:
        """The world as the fake cf left it (apps and bindings created and
        deleted, and the "events" that record those changes)."""
        return cloud_controller.load(self.env.get("FAKE_CF_WORLD"))

    def write_cf_config(self, target: str = "https://api.example.com",
                        user: str = "user@example.com", org: Optional[str] = None,
                        space: Optional[str] = None, token: Optional[str] = None,
                        cf_home: Optional[pathlib.Path] = None, **fields) -> pathlib.Path:
        """Writes the cf tool's .cf/config.json (under `cf_home`, default the
        test's HOME) as a log-in leaves it: `target`, a bearer JWT for `user`
        (or `token` as the whole "AccessToken" value), and the org and space
        named, with the GUIDs the fake world gives them (org_guid=, space_guid=
        override). Other keyword arguments replace top-level members."""
        home = str(cf_home or self.home)
        config = cf_config.make_config(target=target, user=user, org=org, space=space,
                                       token=token, org_guid=fields.pop("org_guid", None),
                                       space_guid=fields.pop("space_guid", None))
        config.update(fields)
        cf_config.write(home, config)
        return pathlib.Path(cf_config.config_path(home))

    def cf_curl_calls(self):
        """The arguments after "curl" of every `cf curl` run, in order."""
        return [args[1:] for args in self.cf_args() if args[:1] == ["curl"]]

    def signal_while_cf_waits(self, args, number: int, mark: pathlib.Path, env=None):
        """Runs `zorvit ARGS` with `env`, sends it signal `number` once a cf
        child that stands still has written its pid to `mark`, and gives the
        exit status, standard output and standard error."""
        mark.unlink(missing_ok=True)
        process = subprocess.Popen([BINARY, *args], env=env or self.env, cwd=self.tmp,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   stdin=subprocess.DEVNULL)
        try:
            deadline = time.time() + 30
            while not mark.exists() and time.time() < deadline:
                time.sleep(0.05)
            self.assertTrue(mark.exists(), "cf never started")
            process.send_signal(number)
            process.wait(timeout=30)
        finally:
            process.kill()
            # The cf child stands still and holds the output pipes open.
            for pid in mark.read_text().split() if mark.exists() else []:
                try:
                    os.kill(int(pid), signal.SIGKILL)
                except ProcessLookupError:
                    pass
        stdout, stderr = process.communicate(timeout=30)
        return (process.returncode, stdout.decode(errors="replace"),
                stderr.decode(errors="replace"))


def background_refreshes(home: pathlib.Path, helpers_too: bool = False) -> list:
    """The pids of the detached refreshes running with `home` as HOME: zorvit
    processes that lead a session of their own. The worker a refresh forks
    for its chain, and a child of it on its way to become cf, count only when
    `helpers_too` asks for every live zorvit process."""
    found = []
    binary = os.path.realpath(BINARY)
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if os.path.realpath(entry / "exe") != binary:
                continue
            environ = (entry / "environ").read_bytes().split(b"\0")
            # Fields after the command name: state, ppid, pgrp, session.
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        live = fields[0] not in ("Z", "X")
        leads = int(fields[3]) == int(entry.name)
        if live and (leads or helpers_too) and f"HOME={home}".encode() in environ:
            found.append(int(entry.name))
    return found


def cf_token(user: str = "user@example.com", **claims) -> str:
    """A JWT access token as the fake UAA behind the fake cf issues it."""
    return cf_config.make_token(user, **claims)


def sample_cf_world() -> dict:
    """A small platform: org1 (spaces dev and prod) and org2 (space test),
    two stacks, the zorvit-uaa and zorvit-asset services with plans, two
    zorvit-uaa instances and an asset instance in org1/dev, and two apps there."""
    return {
        "orgs": [{"name": "org1"}, {"name": "org2"}],
        "spaces": [{"name": "dev", "org": "org1"}, {"name": "prod", "org": "org1"},
                   {"name": "test", "org": "org2"}],
        "stacks": [{"name": "cflinuxfs3"}, {"name": "cflinuxfs4"}],
        "services": [{"label": "zorvit-uaa"}, {"label": "zorvit-asset"}],
        "plans": [{"name": "Free", "service": "zorvit-uaa"},
                  {"name": "Tiered", "service": "zorvit-uaa"},
                  {"name": "Standard", "service": "zorvit-asset"}],
        "service_instances": [
            {"name": "uaa-one", "org": "org1", "space": "dev", "service": "zorvit-uaa",
             "plan": "Free", "credentials": {"uri": "https://uaa-one.example.com",
                                              "issuerId": "https://uaa-one.example.com/oauth/token"}},
            {"name": "uaa-two", "org": "org1", "space": "dev", "service": "zorvit-uaa",
             "plan": "Tiered", "credentials": {"uri": "https://uaa-two.example.com",
                                                "issuerId": "https://uaa-two.example.com/oauth/token"}},
            {"name": "asset-one", "org": "org1", "space": "dev", "service": "zorvit-asset",
             "plan": "Standard", "credentials": {"zone": {"oauth-scope": "asset.zones.1.user"}}},
        ],
        "apps": [{"name": "app1", "org": "org1", "space": "dev"},
                 {"name": "app2", "org": "org1", "space": "dev"}],
    }
