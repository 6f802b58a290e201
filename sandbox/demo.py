#!/usr/bin/env python3
"""A guided tour of zorvit on the simulated platform (`make demo`): each step
shows the command, says in a line what it does, and shows what it printed.
Ends with status 0 when every step did what it should, else 1 at the first
step that did not (130 on Ctrl-C)."""
import shlex
import subprocess
import sys
from dataclasses import dataclass, field
from typing import Optional

import simulation
from simulation import ADMIN_SECRET, CA_FILE, ORG, SPACE, USER

TAB = "--generate-bash-completion"


@dataclass
class Step:
    words: list               # the arguments after "zorvit"
    explanation: str
    expect: list = field(default_factory=list)  # texts the output must hold
    tab: bool = False         # shown as a Tab press after the words
    env: dict = field(default_factory=dict)  # variables set for this step only

    def shown(self) -> str:
        variables = "".join(f"{name}={shlex.quote(value)} " for name, value in self.env.items())
        line = "$ " + variables + "zorvit " + shlex.join(self.words)
        return line + " <Tab>" if self.tab else line

    def argv(self) -> list:
        return ["zorvit", *self.words, TAB] if self.tab else ["zorvit", *self.words]


TOUR = [
    Step(["login", "--us-west", "-u", USER, "-o", ORG, "-s", SPACE],
         "Log in to the US-West region: zorvit runs `cf login` against its API endpoint "
         "(the sandbox's cf asks for no password)."),
    Step(["cf", "apps"],
         "Any cf command runs through zorvit: here the apps of the targeted space.",
         expect=["orders-api", "turbine-dashboard", "telemetry-ingest"]),
    Step(["cf", "push"],
         "Tab completes names: the shell asks zorvit, which answers from its lookup cache "
         "(filled by `cf curl` on first use) the apps of the space.",
         expect=["orders-api", "telemetry-ingest", "turbine-dashboard"], tab=True),
    Step(["create-service", "zorvit-uaa"],
         "Service names and plans complete the same way: the plans of zorvit-uaa.",
         expect=["Free", "Tiered"], tab=True),
    Step(["create-service", "zorvit-uaa", "Free", "my-uaa", "-a", ADMIN_SECRET],
         "Create a UAA instance, choosing its admin client's secret: zorvit waits until the "
         "platform has made it, then shows its credentials.",
         expect=["OK", '"uri"']),
    Step(["uaa", "login", "my-uaa", "admin", "-s", ADMIN_SECRET, "--ca-cert", CA_FILE],
         "Log in to it as its admin client; the UAA's URL comes from the instance's "
         "credentials, and the sandbox's CA certificate vouches for its TLS certificate.",
         expect=["Target:", "my-uaa", "Client:", "admin"]),
    Step(["create-service", "zorvit-acs", "Free", "my-acs", "my-uaa",
          "-c", "orders-api-client", "-s", "orders-api-secret"],
         "Create an access-control instance that trusts my-uaa, and on my-uaa the OAuth "
         "client orders-api-client with the authorities the service needs.",
         expect=["Creating client orders-api-client", '"oauth-scope"']),
    Step(["service-info", "my-acs"],
         "Show an instance's credentials, read through a short-lived binding to a "
         "throw-away app.",
         expect=['"zone"']),
    Step(["uaa", "clients"],
         "List the OAuth clients of the UAA logged in to: admin and the new client.",
         expect=['"client_id": "orders-api-client"']),
    Step(["uaa", "users"],
         "List its user accounts.",
         expect=['"userName": "ada"', '"userName": "grace"']),
    Step(["uaa", "group", "create", "operators"],
         "Create a group on the UAA...",
         expect=["OK"]),
    Step(["uaa", "group", "add-member", "operators", "ada", "grace"],
         "...and make users members of it.",
         expect=["OK"]),
    Step(["uaa", "group", "get", "operators"],
         "Show the group with its members.",
         expect=['"displayName": "operators"']),
    Step(["uaa", "token", "--verify"],
         "Describe the token of the current log-in, its signature checked with the UAA's "
         "public keys.",
         expect=["admin", "verified with key"]),
    Step(["uaa", "curl", "/Users?count=1&attributes=userName"],
         "Send any request to the UAA with the current log-in's token.",
         expect=['"totalResults"']),
    Step(["uaa", "users"],
         "ZORVIT_TRACE shows every UAA request and cf run with its answer, secrets hidden.",
         expect=["GET https://", "Authorization: bearer [PRIVATE DATA HIDDEN]"], env={"ZORVIT_TRACE": "true"}),
    Step(["cache", "config", "all-timeouts"],
         "The lookup cache keeps each kind of list for a while (seconds).",
         expect=["apps-timeout"]),
    Step(["cache", "update"],
         "Empty the current target's lists and fill them again from the Cloud Controller.",
         expect=["Caching Apps"]),
    Step(["cache", "clear"],
         "Clear them; the next Tab fills what it needs again."),
]


class Screen:
    """Writes the tour, in bold and dim on a terminal."""

    def __init__(self, out):
        self.out = out
        self.styled = out.isatty()

    def _style(self, code: str, text: str) -> str:
        return f"\x1b[{code}m{text}\x1b[0m" if self.styled else text

    def title(self, text: str):
        self.out.write(self._style("1", text) + "\n")

    def step(self, step: Step):
        self.out.write("\n" + self._style("1", step.shown()) + "\n")
        self.out.write(self._style("2", "# " + step.explanation) + "\n")
        self.out.flush()

    def output(self, step: Step, text: str):
        if step.tab:
            # As bash lists the candidates.
            text = "  ".join(text.split()) + "\n" if text.strip() else text
        self.out.write(text)
        self.out.flush()


def run_step(sim: simulation.Simulation, step: Step, screen: Screen) -> Optional[str]:
    """Runs one step; what went wrong, or None."""
    screen.step(step)
    result = subprocess.run(step.argv(), env={**sim.env, **step.env}, cwd=sim.home, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    text = result.stdout.decode(errors="replace")
    screen.output(step, text)
    if result.returncode != 0:
        return f"exit status {result.returncode}"
    missing = [expected for expected in step.expect if expected not in text]
    if missing:
        return "the output lacks " + ", ".join(repr(m) for m in missing)
    return None


def tour(sim: simulation.Simulation, screen: Screen) -> int:
    screen.title("A tour of zorvit on a simulated Zorvit platform: a stand-in cf with its "
                 "Cloud Controller (API v3), and a UAA server over TLS on 127.0.0.1.")
    for step in TOUR:
        problem = run_step(sim, step, screen)
        if problem:
            sys.stderr.write(f"\ndemo: the step `{step.shown()[2:]}` failed: {problem}\n")
            return 1
    screen.title("\nEvery step worked. `make sandbox` opens a shell on the same simulated "
                 "platform to try more.")
    return 0


def main() -> int:
    args = simulation.parse_arguments(__doc__)
    screen = Screen(sys.stdout)
    try:
        with simulation.Simulation(args.zorvit, cf_log=args.cf_log) as sim:
            return tour(sim, screen)
    except simulation.STOPPED as stopped:
        sys.stderr.write("\ndemo: stopped; the simulated platform is gone\n")
        return simulation.exit_status(stopped)


if __name__ == "__main__":
    sys.exit(main())
