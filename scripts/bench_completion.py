#!/usr/bin/env python3
"""Start-up cost of a shell completion answered from a warm lookup cache.

Every <TAB> in a shell with zorvit's completion installed runs the binary
once, so a completion that the cache can answer must cost about as much as
starting any small program. This script measures exactly that, side by side
in one run:

  zorvit    zorvit cf push --generate-bash-completion, in a temporary HOME
            whose cf configuration targets an org and a space and whose
            lookup cache holds a fresh apps list for that space;
  baseline  a trivial C++ program (prints two words with std::cout, so it
            loads the C++ runtime as any C++ program does), compiled here
            with g++ -O2;
  floor     for comparison only: the same program written with <cstdio>,
            which g++ links against the C library alone, i.e. the cost of
            starting a process at all on this machine.

They are run in turn, so that a busy machine slows all alike, each started
with posix_spawn and waited for (as a shell starts a completion), and the
medians are compared. The check passes when

  * the completion started no `cf` child (a fake `cf` first on PATH records
    any call), and
  * the median of zorvit is under 1.5 times the baseline's median (--limit).

While the cf completion has not landed yet (the answer lacks the cached app
names), the script says so and measures `zorvit --generate-bash-completion`
instead, which exercises the same start-up.

Use a release build: a sanitizer build is many times slower and says nothing
about start-up. Examples:

  make && scripts/bench_completion.py
  scripts/bench_completion.py --zorvit build/zorvit --runs 500
  scripts/bench_completion.py --args "cf start --generate-bash-completion"
  scripts/bench_completion.py --args=--generate-bash-completion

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
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
DEFAULT_ARGS = "cf push --generate-bash-completion"
FALLBACK_ARGS = "--generate-bash-completion"

API = "https://api.bench.example.com"
USER = "bench@example.com"
ORG, ORG_GUID = "bench-org", "0b1d6c52-5a3c-4d0e-9a53-0f6a8d2b9c11"
SPACE, SPACE_GUID = "bench-space", "7c2e0e1a-4b1f-4f5e-8f0a-1d2c3b4a5e6f"
APPS = ["bench-app-one", "bench-app-two", "bench-app-three"]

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


def write_warm_apps_cache(home: pathlib.Path):
    """A fresh apps list where the cache looks for the current space's apps."""
    directory = (home / ".zorvit" / "cf_lookup" / md5_hash(API) / md5_hash(USER) /
                 md5_hash(ORG) / md5_hash(SPACE))
    directory.mkdir(parents=True, mode=0o700)
    expires = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(days=1)
    entry = {
        "Items": [{"Name": name, "GUID": f"guid-{name}", "URL": f"/v2/apps/guid-{name}"}
                  for name in APPS],
        "Expires": expires.strftime("%Y-%m-%dT%H:%M:%SZ"),
    }
    (directory / "apps").write_text(json.dumps(entry, separators=(",", ":")))


def write_fake_cf(bin_dir: pathlib.Path, log: pathlib.Path):
    """A `cf` that only records that it was started."""
    script = bin_dir / "cf"
    script.write_text(f'#!/bin/sh\necho "$@" >> "{log}"\nexit 0\n')
    script.chmod(0o755)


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
    parser.add_argument("--args", default=DEFAULT_ARGS,
                        help=f'the completion command line after "zorvit" (default: "{DEFAULT_ARGS}")')
    parser.add_argument("--runs", type=int, default=300, help="runs of each program (default 300)")
    parser.add_argument("--warmup", type=int, default=20, help="untimed runs of each first (default 20)")
    parser.add_argument("--limit", type=float, default=1.5,
                        help="the largest allowed ratio of the medians (default 1.5)")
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
        home, bin_dir = temp / "home", temp / "bin"
        home.mkdir()
        bin_dir.mkdir()
        cf_log = temp / "cf.log"
        write_cf_config(home)
        write_warm_apps_cache(home)
        write_fake_cf(bin_dir, cf_log)
        baseline = compile_program(temp, "trivial", BASELINE_SOURCE, options.cxx)
        floor = compile_program(temp, "floor", FLOOR_SOURCE, options.cxx)

        env = {"HOME": str(home), "PATH": f"{bin_dir}{os.pathsep}/usr/bin{os.pathsep}/bin",
               "LANG": os.environ.get("LANG", "C.UTF-8")}
        words = shlex.split(options.args)
        probe = subprocess.run([str(zorvit), *words], env=env, cwd=temp, capture_output=True,
                               stdin=subprocess.DEVNULL, text=True)
        if words == shlex.split(DEFAULT_ARGS) and not all(a in probe.stdout.split() for a in APPS):
            print(f"note: `zorvit {options.args}` does not answer from the cache yet; "
                  f"measuring `zorvit {FALLBACK_ARGS}` instead", file=sys.stderr)
            words = shlex.split(FALLBACK_ARGS)
            probe = subprocess.run([str(zorvit), *words], env=env, cwd=temp, capture_output=True,
                                   stdin=subprocess.DEVNULL, text=True)
        if probe.returncode != 0:
            print(f"`zorvit {shlex.join(words)}` failed with status {probe.returncode}:\n"
                  f"{probe.stdout}{probe.stderr}", file=sys.stderr)
            return 2
        programs = {"zorvit": [str(zorvit), *words], "baseline": [str(baseline)],
                    "floor": [str(floor)]}
        times = {name: [] for name in programs}
        for run in range(options.warmup + options.runs):
            for name, argv in programs.items():
                elapsed = run_once(argv, env)
                if run >= options.warmup:
                    times[name].append(elapsed)
        cf_calls = cf_log.read_text().splitlines() if cf_log.exists() else []

    ratio = statistics.median(times["zorvit"]) / statistics.median(times["baseline"])
    print(f"zorvit {shlex.join(words)}   ({options.runs} runs each, in turn)")
    for name, samples in times.items():
        print(describe(name, samples))
    print(f"zorvit/baseline ratio of medians {ratio:.2f} (limit {options.limit:.2f}); "
          f"cf started {len(cf_calls)} times (limit 0)")
    passed = ratio < options.limit and not cf_calls
    print("PASS" if passed else "FAIL")
    return 0 if passed else 1


if __name__ == "__main__":
    sys.exit(main())
