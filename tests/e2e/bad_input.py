"""Shared pieces of the bad-input tests: a table of damaged contents, and
checks that a run ends sensibly (zorvit's message or silence, no crash
report) and leaves every stored file as it was."""
import os
import pathlib

from harness import ZorvitTestCase, sample_cf_world
from test_cf_command import API, USER, h

PANIC = "Something unexpected happened"

BIG = 10 * 1024 * 1024
FUTURE = "2999-01-01T00:00:00Z"

# (kind, bytes): contents that no file and no peer should ever hand over.
DAMAGED = [
    ("garbage", b"\x00\x01\x02garbage <<>> \x7f"),
    ("html error page", b"<html><head><title>502 Bad Gateway</title></head>"
                        b"<body><h1>502 Bad Gateway</h1></body></html>\n"),
    ("truncated json", b'{"a": [1, 2, {"b": "c'),
    ("empty", b""),
    ("only blanks", b" \n\t "),
    ("null", b"null"),
    ("a number", b"42"),
    ("a list of mixed values", b'[1, "two", {"three": 3}, null]'),
    ("invalid utf-8", b'{"name": "\xff\xfe\xc3", "x": "\xed\xa0\x80"}'),
    ("lone surrogate escapes", b'{"name": "\\ud800", "other": "\\udfff\\ud800x"}'),
    ("out-of-range numbers", b'{"n": 1e999, "m": -1e999, '
                             b'"big": 1234567890123456789012345678901234567890}'),
    ("deep nesting", b"[" * 200000),
    ("very large", b'{"pad": "' + b"a" * BIG + b'"}'),
]

# The Cloud Controller's v3 error answer, and the router's for a path no
# application serves (every v2 path on a current platform).
CC_ERROR = (b'{"errors": [{"detail": "The request is semantically invalid: broken", '
            b'"title": "CF-UnprocessableEntity", "code": 10008}]}')
ROUTER_404 = b"404 Not Found: Requested route ('api.example.com') does not exist.\n"


def http_answer(status_line: str, body: bytes, *headers: str) -> bytes:
    """What `cf curl -i` prints of an answer: its status line, its headers,
    an empty line and the body."""
    return ("\r\n".join((status_line,) + headers) + "\r\n\r\n").encode() + body


def snapshot(root: pathlib.Path, skip=()) -> dict:
    """Every file under `root` (relative path -> bytes), leaving out paths
    that start with one of `skip`."""
    files = {}
    if not root.exists():
        return files
    for path in sorted(root.rglob("*")):
        relative = str(path.relative_to(root))
        if any(relative.startswith(prefix) for prefix in skip):
            continue
        if path.is_file() and not path.is_symlink():
            files[relative] = path.read_bytes()
    return files


def cached_lists(home: pathlib.Path) -> list:
    """The list files of the lookup cache under `home` (its folders aside)."""
    root = home / ".zorvit" / "cf_lookup"
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file())


def stray_temporary_files(root: pathlib.Path) -> list:
    """Files a write left behind: the tool's own files have no leading dot,
    the temporary files beside them (".NAME.XXXXXX") do."""
    if not root.exists():
        return []
    return sorted(str(p.relative_to(root)) for p in root.rglob(".*") if p.is_file())


def running_as_root() -> bool:
    return os.geteuid() == 0


class SensibleEnd:
    """The check every bad-input run makes, for any test case."""

    def assert_sensible(self, run, status: int):
        """No crash report, and the one status the run must end with."""
        self.assertNotIn(PANIC, run.stdout + run.stderr)
        self.assertEqual(run.status, status, run.stdout + run.stderr)
        if run.status == 1 and "FAILED" in run.stdout:
            # The reason follows, on a line of its own.
            self.assertRegex(run.stdout, r"FAILED\n.+")


class BadInputTestCase(SensibleEnd, ZorvitTestCase):
    """The sample world targeted at org1/dev, and the checks every case makes."""

    def setUp(self):
        super().setUp()
        self.world = self.use_cf_world(sample_cf_world())
        self.config_file = self.write_cf_config(org="org1", space="dev")
        self.zorvit_dir = self.home / ".zorvit"
        self.apps_file = (self.zorvit_dir / "cf_lookup" / h(API) / h(USER) / h("org1") / h("dev") /
                          "apps")

    def write(self, path: pathlib.Path, content: bytes):
        path.parent.mkdir(mode=0o700, parents=True, exist_ok=True)
        path.write_bytes(content)

    def assert_kept(self, before: dict, skip=()):
        after = snapshot(self.home, skip)
        self.assertEqual(sorted(after), sorted(before))
        for name in before:
            self.assertEqual(after[name], before[name], name)
        self.assertEqual(stray_temporary_files(self.zorvit_dir), [])

    def complete_apps(self):
        """Completion of app names: its stdout and status (what completion says
        on standard error when it fails is not checked here)."""
        run = self.zorvit("cf", "push", "--generate-bash-completion")
        self.assertNotIn(PANIC, run.stdout + run.stderr)
        return run.stdout, run.status
