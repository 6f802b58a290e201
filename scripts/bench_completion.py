#!/usr/bin/env python3
"""Start-up cost of a shell completion answered from a warm lookup cache.

Every <TAB> in a shell with zorvit's completion installed runs the binary
once, so a completion that the cache can answer must cost about as much as
starting any small program. This script measures exactly that, side by side
in one run:

  tab-10      zorvit cf push --generate-bash-completion, in a temporary HOME
              whose cf configuration targets an org and a space and whose
              lookup cache holds a fresh list of 10 apps for that space;
  tab-10000   the same with 10,000 cached apps;
  version     zorvit --version;
  baseline    a trivial C++ program (prints two words with std::cout, so it
              loads the C++ runtime as any C++ program does), g++ -O2;
  floor       the same program written with <cstdio>, which g++ links
              against the C library alone: the cost of starting a process at
              all on this machine.

They are run in turn, so that a busy machine slows all alike, each started
with posix_spawn and waited for (as a shell starts a completion), and the
medians are compared. The check passes when

  * no completion started a `cf` child (a fake `cf` first on PATH records
    any call);
  * tab-10 is at most 1.5 times the floor (--limit), and so is version;
  * tab-10000 is at most 3 times tab-10 (--large-limit);
  * the peak resident memory of tab-10000 is under 10 MB (--memory-limit).

Then a day of Tabs (skipped with --day-tabs 0): a `cf` that answers every
call after 1 second, an apps time-out of 2 seconds, and 30 Tabs on
`zorvit cf push` at random gaps of 0 to 6 seconds, each read through a pipe
to its end as bash reads it. The first Tab finds no list and waits for `cf`;
every later one must cost at most twice the median of a warm tab-10 run
the same way right after each Tab (--day-limit),
since a stale list is answered at once and refreshed in the background. Half
way through, an app is added to the simulated space: it must be offered by
the second Tab at the latest after the refresh that started after the change
has ended.

Use a release build: a sanitizer build is many times slower and says nothing
about start-up. Examples:

  make && scripts/bench_completion.py
  scripts/bench_completion.py --zorvit build/zorvit --runs 500

Exit status 0 when the check passes, 1 when it fails, 2 on a setup error.
Only the Python standard library and g++ are needed.
"""
import argparse
import base64
import datetime
import hashlib
import json
import os
import pathlib
import random
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
TAB_ARGS = ["cf", "push", "--generate-bash-completion"]
SMALL, LARGE = 10, 10_000

API = "https://api.bench.example.com"
USER = "bench@example.com"
ORG, ORG_GUID = "bench-org", "0b1d6c52-5a3c-4d0e-9a53-0f6a8d2b9c11"
SPACE, SPACE_GUID = "bench-space", "7c2e0e1a-4b1f-4f5e-8f0a-1d2c3b4a5e6f"

BASELINE_SOURCE = r"""
#include <iostream>
int main() {
  std::cout << "bench-app-one\n" << "bench-app-two\n";
  return 0;
}
"""

FLOOR_SOURCE = r"""
#include <cstdio>
int main() {
  std::puts("bench-app-one");
  std::puts("bench-app-two");
  return 0;
}
"""


# Starts a program from a process of a few hundred kB and reports the
# program's peak resident memory: a child forked from this Python process
# would start with Python's own pages counted in its peak.
PEAK_SOURCE = r"""
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
  if (argc < 2) return 2;
  pid_t pid = fork();
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) < 0) return 2;
  std::fprintf(stderr, "%ld\n", usage.ru_maxrss);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
"""


def peak_kb(peak: pathlib.Path, argv, env) -> int:
    """The peak resident memory of one run of `argv`, in kB."""
    run = subprocess.run([str(peak), *argv], env=env, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True, check=True)
    return int(run.stderr.split()[-1])


def md5_hash(text: str) -> str:
    """The cache's directory names: MD5 in unpadded URL-safe base64."""
    return base64.urlsafe_b64encode(hashlib.md5(text.encode()).digest()).rstrip(b"=").decode()


def segment(data: dict) -> str:
    return base64.urlsafe_b64encode(json.dumps(data).encode()).rstrip(b"=").decode()


def write_cf_config(home: pathlib.Path):
    now = int(time.time())
    token = ".".join([segment({"alg": "HS256", "typ": "JWT"}),
                      segment({"user_name": USER, "iat": now, "exp": now + 3600}),
                      segment({"sig": "none"})])
    config = {
        "Target": API,
        "AccessToken": "bearer " + token,
        "OrganizationFields": {"GUID": ORG_GUID, "Name": ORG},
        "SpaceFields": {"GUID": SPACE_GUID, "Name": SPACE},
    }
    (home / ".cf").mkdir(mode=0o700)
    (home / ".cf" / "config.json").write_text(json.dumps(config))


def app_names(count: int):
    return [f"bench-app-{i:05d}" for i in range(count)]


def write_warm_apps_cache(home: pathlib.Path, count: int):
    """A fresh list of `count` apps where the cache looks for the current space's apps."""
    directory = (home / ".zorvit" / "cf_lookup" / md5_hash(API) / md5_hash(USER) /
                 md5_hash(ORG) / md5_hash(SPACE))
    directory.mkdir(parents=True, mode=0o700)
    expires = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=1)
    entry = {
        "Items": [{"Name": name, "GUID": f"guid-{name}", "URL": f"/v3/apps/guid-{name}"}
                  for name in app_names(count)],
        "Expires": expires.strftime("%Y-%m-%dT%H:%M:%SZ"),
    }
    (directory / "apps").write_text(json.dumps(entry, separators=(",", ":")))


def make_home(root: pathlib.Path, apps: int) -> pathlib.Path:
    home = root / f"home-{apps}"
    home.mkdir()
    write_cf_config(home)
    write_warm_apps_cache(home, apps)
    return home


def write_fake_cf(bin_dir: pathlib.Path, log: pathlib.Path):
    """A `cf` that only records that it was started."""
    script = bin_dir / "cf"
    script.write_text(f'#!/bin/sh\necho "$@" >> "{log}"\nexit 0\n')
    script.chmod(0o755)


# The day's cf: answers every call after a second, the apps from BENCH_WORLD,
# and logs when each call started and ended.
DAY_CF = r"""
import json, os, sys, time
start = time.time()
time.sleep(1)
args = sys.argv[1:]
if args[:1] == ["curl"] and args[-1].startswith("/v3/apps?"):
    with open(os.environ["BENCH_WORLD"]) as f:
        names = json.load(f)["apps"]
    print(json.dumps({"pagination": {"total_results": len(names), "total_pages": 1, "next": None},
                      "resources": [{"guid": "guid-" + n, "name": n, "links": {"self": {
                          "href": "https://api.example.com/v3/apps/guid-" + n}}} for n in names]}))
with open(os.environ["BENCH_CF_LOG"], "a") as f:
    f.write(json.dumps({"start": start, "end": time.time(), "args": args}) + "\n")
"""


def write_day_cf(bin_dir: pathlib.Path):
    script = bin_dir / "cf"
    script.write_text(f"#!{sys.executable}\n{DAY_CF}")
    script.chmod(0o755)


def tab_through_pipe(argv, env):
    """Runs a Tab as bash does, reading its answer to the end: the wall time
    until the answer is whole and the process waited for, and the answer."""
    read_end, write_end = os.pipe()
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, devnull, 0), (os.POSIX_SPAWN_DUP2, write_end, 1),
                   (os.POSIX_SPAWN_DUP2, devnull, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        os.close(write_end)
        write_end = -1
        chunks = []
        while chunk := os.read(read_end, 65536):
            chunks.append(chunk)
        os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        for fd in (read_end, write_end, devnull):
            if fd >= 0:
                os.close(fd)
    return elapsed, b"".join(chunks).decode().split()


def write_world(path: pathlib.Path, apps):
    temp = path.with_suffix(".tmp")
    temp.write_text(json.dumps({"apps": apps}))
    os.replace(temp, path)


def day_of_tabs(zorvit: pathlib.Path, temp: pathlib.Path, tabs: int, seed: int, warm, floor):
    """The Tabs' times and answers, the times of a warm Tab (`warm`: argv and
    env) and of `floor` run the same way right after each, and where the
    added app was first offered."""
    home = temp / "home-day"
    home.mkdir()
    write_cf_config(home)
    (home / ".zorvit").mkdir(mode=0o700)
    (home / ".zorvit" / "cache_config").write_text(json.dumps({"timeouts": {"apps": 2}}))
    bin_dir = temp / "day-bin"
    bin_dir.mkdir()
    write_day_cf(bin_dir)
    world, log = temp / "day-world.json", temp / "day-cf.log"
    write_world(world, app_names(SMALL))
    env = {"HOME": str(home), "PATH": f"{bin_dir}{os.pathsep}/usr/bin{os.pathsep}/bin",
           "LANG": os.environ.get("LANG", "C.UTF-8"), "BENCH_WORLD": str(world),
           "BENCH_CF_LOG": str(log)}
    rng = random.Random(seed)
    added, added_at, runs, beside = "bench-app-added", None, [], {"warm": [], "floor": []}
    for n in range(tabs):
        if n == tabs // 2:
            added_at = time.time()
            write_world(world, app_names(SMALL) + [added])
        started = time.time()
        elapsed, answer = tab_through_pipe([str(zorvit), *TAB_ARGS], env)
        runs.append((started, elapsed, answer))
        beside["warm"].append(tab_through_pipe(*warm)[0])
        beside["floor"].append(tab_through_pipe([str(floor)], warm[1])[0])
        if n + 1 < tabs:
            time.sleep(rng.uniform(0, 6))
    # Let the last refresh end, so that none outlives the temporary HOME.
    time.sleep(1.5)
    calls = [json.loads(line) for line in log.read_text().splitlines()] if log.exists() else []
    # The first call that started after the change: the refresh that can see the app.
    refresh_end = min((c["end"] for c in calls if c["start"] > added_at), default=None)
    offered_by = None
    if refresh_end is not None:
        after = [r for r in runs if r[0] > refresh_end]
        offered_by = next((i + 1 for i, r in enumerate(after) if added in r[2]), None)
    return runs, beside, len(calls), offered_by


def compile_program(directory: pathlib.Path, name: str, source: str, compiler: str) -> pathlib.Path:
    path = directory / f"{name}.cpp"
    path.write_text(source)
    binary = directory / name
    subprocess.run([compiler, "-O2", "-o", str(binary), str(path)], check=True)
    return binary


def run_once(argv, env) -> float:
    """Wall time from spawning `argv` (output to /dev/null) until it has been waited for."""
    devnull = os.open(os.devnull, os.O_RDWR)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, devnull, fd) for fd in (0, 1, 2)]
        start = time.perf_counter()
        pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
        _, status = os.waitpid(pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(devnull)
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError(f"{shlex.join(argv)} exited with status "
                           f"{os.waitstatus_to_exitcode(status)}")
    return elapsed


def describe(name, samples):
    ms = sorted(s * 1000 for s in samples)
    p90 = ms[int(len(ms) * 0.9) - 1] if len(ms) >= 10 else ms[-1]
    return (f"{name:<9} median {statistics.median(ms):7.3f} ms   mean {statistics.mean(ms):7.3f} ms"
            f"   min {ms[0]:7.3f} ms   p90 {p90:7.3f} ms")


def looks_sanitized(binary: pathlib.Path) -> bool:
    try:
        return b"AddressSanitizer" in binary.read_bytes()
    except OSError:
        return False


def main() -> int:
    parser = argparse.ArgumentParser(
        description=__doc__.split("\n\n")[0],
        formatter_class=argparse.RawDescriptionHelpFormatter, epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("--zorvit", default=os.environ.get("ZORVIT_BIN", str(ROOT / "build" / "zorvit")),
                        help="the binary to measure (default: $ZORVIT_BIN, else build/zorvit)")
    parser.add_argument("--runs", type=int, default=300, help="runs of each program (default 300)")
    parser.add_argument("--warmup", type=int, default=20, help="untimed runs of each first (default 20)")
    parser.add_argument("--limit", type=float, default=1.5,
                        help="largest ratio of tab-10 and of version to the floor (default 1.5)")
    parser.add_argument("--large-limit", type=float, default=3.0,
                        help="largest ratio of tab-10000 to tab-10 (default 3)")
    parser.add_argument("--memory-limit", type=float, default=10.0,
                        help="largest peak memory of tab-10000 in MB (default 10)")
    parser.add_argument("--day-tabs", type=int, default=30,
                        help="Tabs of the day of Tabs, 0 to skip it (default 30)")
    parser.add_argument("--day-limit", type=float, default=2.0,
                        help="largest ratio of any later Tab of the day to tab-10 (default 2)")
    parser.add_argument("--seed", type=int, default=1, help="seed of the day's gaps (default 1)")
    parser.add_argument("--cxx", default=os.environ.get("CXX", "g++"), help="C++ compiler (default g++)")
    options = parser.parse_args()

    zorvit = pathlib.Path(options.zorvit).resolve()
    if not zorvit.is_file():
        print(f"no zorvit binary at {zorvit}; build one first (make) or pass --zorvit", file=sys.stderr)
        return 2
    if shutil.which(options.cxx) is None:
        print(f"no C++ compiler {options.cxx!r}", file=sys.stderr)
        return 2
    if looks_sanitized(zorvit):
        print("note: this binary is built with sanitizers; its start-up is not representative",
              file=sys.stderr)

    with tempfile.TemporaryDirectory(prefix="zorvit-bench-") as temp:
        temp = pathlib.Path(temp)
        bin_dir = temp / "bin"
        bin_dir.mkdir()
        cf_log = temp / "cf.log"
        write_fake_cf(bin_dir, cf_log)
        baseline = compile_program(temp, "trivial", BASELINE_SOURCE, options.cxx)
        floor = compile_program(temp, "floor", FLOOR_SOURCE, options.cxx)
        peak = compile_program(temp, "peak", PEAK_SOURCE, options.cxx)

        def env_for(home):
            return {"HOME": str(home), "PATH": f"{bin_dir}{os.pathsep}/usr/bin{os.pathsep}/bin",
                    "LANG": os.environ.get("LANG", "C.UTF-8")}

        small_env = env_for(make_home(temp, SMALL))
        large_env = env_for(make_home(temp, LARGE))
        for env, count in ((small_env, SMALL), (large_env, LARGE)):
            probe = subprocess.run([str(zorvit), *TAB_ARGS], env=env, cwd=temp, capture_output=True,
                                   stdin=subprocess.DEVNULL, text=True)
            if probe.returncode != 0 or probe.stdout.split() != app_names(count):
                print(f"`zorvit {shlex.join(TAB_ARGS)}` did not answer the {count} cached names "
                      f"(status {probe.returncode}):\n{probe.stdout[:500]}{probe.stderr}",
                      file=sys.stderr)
                return 2
        programs = {
            f"tab-{SMALL}": ([str(zorvit), *TAB_ARGS], small_env),
            f"tab-{LARGE}": ([str(zorvit), *TAB_ARGS], large_env),
            "version": ([str(zorvit), "--version"], small_env),
            "baseline": ([str(baseline)], small_env),
            "floor": ([str(floor)], small_env),
        }
        times = {name: [] for name in programs}
        for run in range(options.warmup + options.runs):
            for name, (argv, env) in programs.items():
                elapsed = run_once(argv, env)
                if run >= options.warmup:
                    times[name].append(elapsed)
        peaks = {name: max(peak_kb(peak, argv, env) for _ in range(3))
                 for name, (argv, env) in programs.items()}
        cf_calls = cf_log.read_text().splitlines() if cf_log.exists() else []
        day = (day_of_tabs(zorvit, temp, options.day_tabs, options.seed,
                           programs[f"tab-{SMALL}"], floor) if options.day_tabs > 1 else None)

    median = {name: statistics.median(samples) for name, samples in times.items()}
    print(f"zorvit {shlex.join(TAB_ARGS)} with {SMALL} and {LARGE} cached names, zorvit --version "
          f"({options.runs} runs each, in turn)")
    for name, samples in times.items():
        print(f"{describe(name, samples)}   peak {peaks[name] / 1024:5.1f} MB")
    small, large = f"tab-{SMALL}", f"tab-{LARGE}"
    checks = [
        (f"{small}/floor", median[small] / median["floor"], options.limit),
        ("version/floor", median["version"] / median["floor"], options.limit),
        (f"{large}/{small}", median[large] / median[small], options.large_limit),
        (f"{large} peak MB", peaks[large] / 1024, options.memory_limit),
    ]
    print(f"ratios to the baseline: {small} {median[small] / median['baseline']:.2f}, "
          f"{large} {median[large] / median['baseline']:.2f}, "
          f"version {median['version'] / median['baseline']:.2f}")
    passed = not cf_calls
    for label, value, limit in checks:
        ok = value <= limit
        passed = passed and ok
        print(f"{label:<22} {value:6.2f}  (limit {limit:.2f})  {'ok' if ok else 'OVER'}")
    print(f"cf started {len(cf_calls)} times (limit 0)")
    if day is not None:
        runs, beside, day_calls, offered_by = day
        later = sorted(r[1] * 1000 for r in runs[1:])
        p95 = later[max(0, int(len(later) * 0.95 + 0.5) - 1)]
        warm_ms = statistics.median(beside["warm"]) * 1000
        print(f"day of Tabs: {len(runs)} Tabs at gaps of 0-6 s, cf answers after 1 s, "
              f"apps time-out 2 s, {day_calls} cf calls; each Tab read through a pipe and "
              f"followed by a warm {small} and the floor run the same way")
        print(f"first     {runs[0][1] * 1000:9.3f} ms")
        print(f"later     median {statistics.median(later):7.3f} ms   p95 {p95:7.3f} ms"
              f"   max {later[-1]:7.3f} ms")
        print(f"beside    warm {small} median {warm_ms:7.3f} ms   floor median "
              f"{statistics.median(beside['floor']) * 1000:7.3f} ms")
        ratio = later[-1] / warm_ms
        ok = ratio <= options.day_limit
        passed = passed and ok
        print(f"{'day max/' + small:<22} {ratio:6.2f}  (limit {options.day_limit:.2f})  "
              f"{'ok' if ok else 'OVER'}")
        ok = offered_by is not None and offered_by <= 2
        passed = passed and ok
        print(f"added app offered by Tab {offered_by} after its refresh (limit 2)  "
              f"{'ok' if ok else 'LATE'}")
    print("PASS" if passed else "FAIL")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
