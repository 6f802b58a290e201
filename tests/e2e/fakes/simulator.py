"""The simulated platform the end-to-end tests and the sandbox run zorvit
against: a fresh HOME, a bin folder whose `cf` is the fake one (acting on a
Cloud Foundry world file, see cloud_controller.py), and an environment
cleaned of everything that would change what zorvit or the fake do.

    platform = Platform(pathlib.Path(tempfile.mkdtemp()))
    platform.use_world({"orgs": [{"name": "org1"}], ...})
    subprocess.run(["zorvit", "cf", "apps"], env=platform.env)

The fake UAA servers (uaa_server.py) are started beside it by whoever needs
them.
"""
import os
import pathlib
import sys

import cloud_controller

FAKES = pathlib.Path(__file__).resolve().parent

# Variables that would change what the binary or the fake cf does; never inherited.
SCRUBBED_PREFIXES = ("ZORVIT_", "CF_", "FAKE_CF_")
SCRUBBED = {"HTTPS_PROXY", "HTTP_PROXY", "NO_PROXY", "https_proxy", "http_proxy", "no_proxy",
            "HOMEDRIVE", "HOMEPATH", "USERPROFILE", "ALL_PROXY", "all_proxy"}


def clean_environment(environ) -> dict:
    """`environ` without the variables above."""
    return {k: v for k, v in environ.items()
            if not k.startswith(SCRUBBED_PREFIXES) and k not in SCRUBBED}


def install_wrapper(bin_dir: pathlib.Path, name: str, script: pathlib.Path):
    """Puts an executable `name` in `bin_dir` that runs the Python `script`
    with this interpreter."""
    wrapper = bin_dir / name
    wrapper.write_text(f'#!/bin/sh\nexec "{sys.executable}" "{script}" "$@"\n')
    wrapper.chmod(0o755)


class Platform:
    """HOME, bin and the fake cf's files under `root` (which must exist), and
    `env` to run programs in: that HOME, bin first on PATH, and the fake cf's
    log of every argument list in `cf_log`."""

    def __init__(self, root: pathlib.Path, system_path: str = "/usr/bin:/bin"):
        self.root = root
        self.home = root / "home"
        self.home.mkdir()
        self.bin = root / "bin"
        self.bin.mkdir()
        self.cf_log = root / "cf.log"
        self.world_file = root / "cf_world.json"
        install_wrapper(self.bin, "cf", FAKES / "cf")
        self.env = clean_environment(os.environ)
        self.env["HOME"] = str(self.home)
        self.env["PATH"] = f"{self.bin}{os.pathsep}{system_path}"
        self.env["FAKE_CF_LOG"] = str(self.cf_log)

    def use_world(self, world: dict) -> dict:
        """Makes `world` the fake cf's Cloud Foundry; returns it with its
        GUIDs filled in."""
        world = cloud_controller.normalize(world)
        cloud_controller.save(str(self.world_file), world)
        self.env["FAKE_CF_WORLD"] = str(self.world_file)
        return world
