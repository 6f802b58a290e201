"""The simulated Zorvit platform behind `make demo` and `make sandbox`: the
end-to-end tests' fake `cf` over a prepared Cloud Foundry world (a current
one: Cloud Controller API v3 with its jobs, v2 switched off), and their fake
UAA over TLS, all in a temporary folder that goes when the simulation ends
(also on Ctrl-C, SIGTERM and SIGHUP).

    with Simulation(zorvit="build/zorvit") as sim:
        subprocess.run(["zorvit", "cf", "apps"], env=sim.env)
"""
import argparse
import os
import pathlib
import shutil
import signal
import sys
import tempfile
from typing import Optional

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests" / "e2e" / "fakes"))

import certs  # noqa: E402
import simulator  # noqa: E402
import uaa_server  # noqa: E402

ORG, SPACE = "zorvit-demo", "dev"
USER = "developer@example.com"
ADMIN_SECRET = "admin-secret"
# The fake UAA's certificate authority, as a file in HOME.
CA_FILE = "sandbox-ca.pem"


def world(uaa_url: str) -> dict:
    """The platform: one org with the spaces dev and prod, two stacks, the
    platform's services with their plans, a few apps, and an asset instance.
    A zorvit-uaa instance created here is served by the fake UAA at
    `uaa_url`; the brokers of the others hand out fixed credentials."""
    uaa = {"uri": uaa_url, "issuerId": f"{uaa_url}/oauth/token",
           "zone": {"http-header-name": "X-Identity-Zone-Id", "http-header-value": "uaa"}}
    credentials = {
        "zorvit-uaa": uaa,
        "zorvit-acs": {"uri": "https://zorvit-acs.sandbox.example",
                       "zone": {"http-header-name": "Zorvit-Zone-Id",
                                "http-header-value": "acs-zone-1",
                                "oauth-scope": "zorvit-acs.zones.acs-zone-1.user"}},
        "zorvit-asset": {"uri": "https://zorvit-asset.sandbox.example",
                         "zone": {"http-header-name": "Zorvit-Zone-Id",
                                  "http-header-value": "asset-zone-1",
                                  "oauth-scope": "zorvit-asset.zones.asset-zone-1.user"}},
        "zorvit-timeseries": {
            "ingest": {"uri": "wss://zorvit-timeseries.sandbox.example/ingest",
                       "zone-token-scopes": ["timeseries.zones.ts-zone-1.user",
                                             "timeseries.zones.ts-zone-1.ingest"]},
            "query": {"uri": "https://zorvit-timeseries.sandbox.example/query",
                      "zone-token-scopes": ["timeseries.zones.ts-zone-1.user",
                                            "timeseries.zones.ts-zone-1.query"]}},
    }
    plans = {"zorvit-uaa": ["Free", "Tiered"], "zorvit-acs": ["Free", "Standard"],
             "zorvit-asset": ["Free", "Standard"], "zorvit-timeseries": ["Free", "Standard"]}
    return {
        "orgs": [{"name": ORG}],
        "spaces": [{"name": SPACE, "org": ORG}, {"name": "prod", "org": ORG}],
        "stacks": [{"name": "cflinuxfs3"}, {"name": "cflinuxfs4"}],
        "services": [{"label": label} for label in plans],
        "plans": [{"name": plan, "service": label, "credentials": credentials[label]}
                  for label, names in plans.items() for plan in names],
        "service_instances": [
            {"name": "plant-assets", "space": SPACE, "org": ORG, "service": "zorvit-asset",
             "plan": "Standard", "credentials": credentials["zorvit-asset"]}],
        "apps": [
            {"name": "orders-api", "space": SPACE, "org": ORG, "state": "STARTED",
             "instances": 2, "memory": 512},
            {"name": "turbine-dashboard", "space": SPACE, "org": ORG, "state": "STARTED"},
            {"name": "telemetry-ingest", "space": SPACE, "org": ORG, "memory": 256},
            {"name": "turbine-dashboard", "space": "prod", "org": ORG, "state": "STARTED",
             "instances": 3},
        ],
    }


class _Stopped(Exception):
    """SIGTERM or SIGHUP arrived: unwinds like Ctrl-C so that clean-up runs."""

    def __init__(self, number: int):
        super().__init__(f"signal {number}")
        self.status = 128 + number


def _raise_stopped(number, _frame):
    raise _Stopped(number)


_STOPPING = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Simulation:
    """The platform in a temporary folder: `env` runs programs there (HOME,
    the fake cf and `zorvit` first on PATH, then `system_path`), and `uaa` is
    the fake UAA (whose admin client's secret is ADMIN_SECRET), whose TLS
    certificate the file CA_FILE in HOME vouches for. Nobody is logged in yet.
    With `cf_log`, the fake cf records its command lines in that file, which
    outlives the simulation."""

    def __init__(self, zorvit: str, system_path: str = "/usr/bin:/bin",
                 cf_log: Optional[str] = None):
        self.zorvit = pathlib.Path(zorvit).resolve()
        self.system_path = system_path
        self.cf_log = cf_log
        self.root = None
        self.uaa = None
        self._handlers = {}

    def __enter__(self) -> "Simulation":
        for number in (signal.SIGTERM, signal.SIGHUP):
            self._handlers[number] = signal.signal(number, _raise_stopped)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="zorvit-sandbox-"))
        self.platform = simulator.Platform(self.root, self.system_path)
        if self.cf_log:
            self.platform.cf_log = pathlib.Path(self.cf_log).resolve()
            self.platform.env["FAKE_CF_LOG"] = str(self.platform.cf_log)
        (self.platform.bin / "zorvit").symlink_to(self.zorvit)
        (self.root / "certs").mkdir()
        server_certs = certs.make_certs(str(self.root / "certs"))
        self.uaa = uaa_server.FakeUaa(certs=server_certs).start()
        self.uaa.add_client("admin", ADMIN_SECRET, authorized_grant_types=["client_credentials"],
                            authorities=["clients.read", "clients.write", "clients.admin",
                                         "scim.read", "scim.write", "uaa.admin"])
        for user, given, family in (("ada", "Ada", "Lovelace"), ("grace", "Grace", "Hopper")):
            self.uaa.add_user(user, f"{user}-password", name={"givenName": given,
                                                              "familyName": family},
                              emails=[{"value": f"{user}@example.com", "primary": True}])
        shutil.copyfile(self.uaa.ca_file, self.home / CA_FILE)
        self.platform.use_world(world(self.uaa.url))

    def __exit__(self, *_):
        # A second Ctrl-C or signal must not cut the clean-up short.
        held = {number: signal.signal(number, signal.SIG_IGN) for number in _STOPPING}
        try:
            if self.uaa is not None:
                self.uaa.stop()
                self.uaa = None
            if self.root is not None:
                shutil.rmtree(self.root, ignore_errors=True)
                self.root = None
        finally:
            held.update(self._handlers)
            for number, handler in held.items():
                signal.signal(number, handler)
            self._handlers.clear()
        return False

    @property
    def env(self) -> dict:
        return self.platform.env

    @property
    def home(self) -> pathlib.Path:
        return self.platform.home


def exit_status(error: BaseException) -> int:
    """The status a run stopped by `error` (Ctrl-C or a signal) ends with."""
    if isinstance(error, _Stopped):
        return error.status
    return 128 + signal.SIGINT


STOPPED = (KeyboardInterrupt, _Stopped)


# The zorvit a simulation runs unless told otherwise: the release build's.
RELEASE_BINARY = str(ROOT / "build" / "zorvit")


def _executable(path: str) -> str:
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        raise argparse.ArgumentTypeError(f"no program at {path}: build it first (make)")
    return path


def parse_arguments(description: str) -> argparse.Namespace:
    """The command line of the demo and the sandbox: `zorvit`, the binary to
    run, and `cf_log`, where to keep the fake cf's record (or None)."""
    parser = argparse.ArgumentParser(description=description)
    parser.add_argument("--zorvit", default=RELEASE_BINARY, type=_executable,
                        help="the zorvit binary to run (default: the release build's)")
    parser.add_argument("--cf-log", metavar="FILE",
                        help="append each command line zorvit gives the simulated cf to FILE, "
                             "one JSON line each, to see what it asked of the platform")
    return parser.parse_args()
