#!/usr/bin/env python3
"""How many `cf curl` calls, and how long, a Tab takes to fill each kind of
cached list from nothing, on the simulated platform of the end-to-end tests
with 10,000 apps in the targeted space.

    python3 scripts/bench_list_fills.py --zorvit build/zorvit
    python3 scripts/bench_list_fills.py --zorvit OLD/build/zorvit --fakes OLD/tests/e2e/fakes \\
        --page-size 50       # an older tree against its own fake, at v2's default page

Each kind is filled three times from an empty cache; the table shows the
calls and the middle time. The fake `cf` is a Python process that reads the
whole world file on every call (about 0.1 s with 10,000 apps), so the times
here mostly count calls; on a real foundation each call costs 0.7 to 3 s.
"""
import argparse
import json
import os
import pathlib
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]

# What a Tab completes, and the words that ask for it.
KINDS = [
    ("orgs", ["cf", "target", "-o"]),
    ("spaces", ["cf", "target", "-s"]),
    ("stacks", ["cf", "push", "-s"]),
    ("services", ["cf", "marketplace", "-s"]),
    ("plans", ["cs", "zorvit-uaa"]),
    ("service instances", ["si"]),
    ("instances of a service", ["cs", "zorvit-acs", "Free", "NAME"]),
    ("apps", ["cf", "push"]),
]

SERVICES = ["zorvit-uaa", "zorvit-acs", "zorvit-asset", "zorvit-timeseries",
            "zorvit-analytics-catalog", "zorvit-analytics-runtime", "zorvit-views", "workflow"]


def world(apps: int, page_size) -> dict:
    """One org of 20 spaces, 5 stacks, the platform's 8 services with 3 plans
    each, 100 instances of them and `apps` apps in the space dev."""
    plans = [{"name": f"Plan{p}", "service": s} for s in SERVICES for p in range(3)]
    plans[0]["name"], plans[3]["name"] = "Free", "Free"
    result = {
        "orgs": [{"name": "org1"}],
        "spaces": [{"name": "dev", "org": "org1"}] +
                  [{"name": f"space{i:02d}", "org": "org1"} for i in range(19)],
        "stacks": [{"name": f"stack{i}"} for i in range(5)],
        "services": [{"label": s} for s in SERVICES],
        "plans": plans,
        "service_instances": [{"name": f"instance{i:03d}", "org": "org1", "space": "dev",
                               "service": plans[i % len(plans)]["service"],
                               "plan": plans[i % len(plans)]["name"]} for i in range(100)],
        "apps": [{"name": f"app{i:05d}", "org": "org1", "space": "dev"} for i in range(apps)],
    }
    if page_size:
        result["page_size"] = page_size
    return result


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zorvit", required=True)
    parser.add_argument("--fakes", default=str(ROOT / "tests" / "e2e" / "fakes"))
    parser.add_argument("--apps", type=int, default=10000)
    parser.add_argument("--page-size", type=int, default=None,
                        help="the fake's largest page (default: the fake's own)")
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    zorvit = str(pathlib.Path(args.zorvit).resolve())
    sys.path.insert(0, args.fakes)
    import simulator  # noqa: E402  (the fakes' own, old or new)

    root = pathlib.Path(tempfile.mkdtemp(prefix="zorvit-fills-"))
    try:
        platform = simulator.Platform(root)
        platform.use_world(world(args.apps, args.page_size))
        env = dict(platform.env)
        subprocess.run(["cf", "login", "-a", "https://api.example.com", "-o", "org1", "-s", "dev"],
                       env=env, check=True)
        lookup = platform.home / ".zorvit" / "cf_lookup"
        print(f"{'list':<24} {'cf calls':>8} {'time (s)':>9}")
        for name, words in KINDS:
            times, calls = [], 0
            for _ in range(args.runs):
                shutil.rmtree(lookup, ignore_errors=True)
                platform.cf_log.write_text("")
                start = time.perf_counter()
                run = subprocess.run([zorvit, *words, "--generate-bash-completion"], env=env,
                                     capture_output=True, text=True)
                times.append(time.perf_counter() - start)
                if run.returncode != 0 or not run.stdout:
                    print(f"{name}: no answer ({run.returncode}): {run.stderr.strip()}",
                          file=sys.stderr)
                calls = sum(1 for line in platform.cf_log.read_text().splitlines()
                            if json.loads(line)["args"][:1] == ["curl"])
            print(f"{name:<24} {calls:>8} {statistics.median(times):>9.2f}")
    finally:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
