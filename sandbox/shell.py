#!/usr/bin/env python3
"""An interactive bash on the simulated platform (`make sandbox`): the fake
`cf` and `zorvit` first on PATH, zorvit's bash completion loaded, HOME a
temporary folder. The simulated platform stops when the shell exits."""
import os
import pathlib
import signal
import subprocess
import sys

import simulation
from simulation import ADMIN_SECRET, CA_FILE, ORG, ROOT, SPACE, USER

COMPLETION = ROOT / "completions" / "zorvit.bash"
SYSTEM_COMPLETION = pathlib.Path("/usr/share/bash-completion/bash_completion")


def banner(uaa_url: str) -> str:
    return f"""\
zorvit sandbox: a simulated Zorvit platform, with a stand-in cf and its Cloud
Controller (API v3), and a UAA server at {uaa_url}.
HOME is a temporary folder; it goes, with the servers, when this shell exits
(`exit` or Ctrl-D).

Try, pressing Tab as you go:
  zorvit login --us-west -u {USER} -o {ORG} -s {SPACE}
  zorvit cf apps
  zorvit cf push <Tab>
  zorvit create-service zorvit-uaa Free my-uaa -a {ADMIN_SECRET}
  zorvit uaa login my-uaa admin -s {ADMIN_SECRET} --ca-cert {CA_FILE}
  zorvit create-service zorvit-acs Free my-acs my-uaa -c my-client -s my-secret
  zorvit service-info my-acs
  zorvit uaa clients; zorvit uaa users
  zorvit uaa group create ops; zorvit uaa group add-member ops ada
  zorvit uaa token --verify; zorvit uaa curl /Users?count=1
  ZORVIT_TRACE=true zorvit uaa users
  zorvit cache update; zorvit cache clear
"""


def rc_file(sim: simulation.Simulation) -> pathlib.Path:
    """The start-up file of the sandbox's bash."""
    lines = ["# zorvit sandbox", "HISTFILE=\"$HOME/.bash_history\"",
             "PS1='(zorvit sandbox) \\w $ '"]
    if SYSTEM_COMPLETION.exists():
        lines.append(f'. "{SYSTEM_COMPLETION}"')
    if COMPLETION.exists():
        lines.append(f'. "{COMPLETION}"')
    else:
        lines.append(f"echo 'No {COMPLETION.relative_to(ROOT)} in this checkout: "
                     "Tab completes file names only.' >&2")
    path = sim.root / "bashrc"
    path.write_text("\n".join(lines) + "\n")
    return path


def main() -> int:
    args = simulation.parse_arguments(__doc__)
    try:
        with simulation.Simulation(args.zorvit, os.environ.get("PATH", "/usr/bin:/bin"),
                                   cf_log=args.cf_log) as sim:
            sys.stdout.write(banner(sim.uaa.url))
            sys.stdout.flush()
            # Ctrl-C belongs to the shell and what it runs; a handler (rather
            # than ignoring the signal) is reset in bash, so its commands still
            # stop on Ctrl-C.
            previous = signal.signal(signal.SIGINT, lambda *_: None)
            try:
                subprocess.run(["bash", "--rcfile", str(rc_file(sim)), "-i"], env=sim.env,
                               cwd=sim.home)
            finally:
                signal.signal(signal.SIGINT, previous)
            # The status of the shell's last command is no failure of the sandbox.
            return 0
    except simulation.STOPPED as stopped:
        return simulation.exit_status(stopped)


if __name__ == "__main__":
    sys.exit(main())
