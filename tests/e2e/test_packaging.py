"""The man page, `make install` and `make package`: the page renders without
warnings and names every command of the command tree; the Debian package
and an installation hold the binary, the three completion scripts and the
man page in the places each shell and man look, and the package depends on
what the release binary really loads."""
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import BINARY

ROOT = harness.HERE.parents[1]
MAN_PAGE = ROOT / "doc" / "zorvit.1"
VERSION = re.search(r"project\(zorvit VERSION ([\d.]+)",
                    (ROOT / "CMakeLists.txt").read_text()).group(1)
SCRIPTS = {"bash-completion/completions/zorvit": "zorvit.bash",
           "zsh/site-functions/_zorvit": "_zorvit",
           "fish/vendor_completions.d/zorvit.fish": "zorvit.fish"}


def render(page: pathlib.Path, width: int = 80) -> subprocess.CompletedProcess:
    env = dict(os.environ, MANWIDTH=str(width), MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8")
    return subprocess.run(["man", "--warnings", "-l", str(page)], env=env, capture_output=True,
                          text=True, timeout=60)


def make(*args: str):
    """`make ARGS` in the checkout, as a user runs it (not as part of an outer make)."""
    env = {k: v for k, v in os.environ.items() if k not in ("MAKEFLAGS", "MFLAGS", "MAKELEVEL")}
    run = subprocess.run(["make", "-s", *args], cwd=ROOT, env=env, capture_output=True,
                         text=True, timeout=900)
    if run.returncode != 0:
        raise AssertionError(f"make {' '.join(args)} failed:\n{run.stdout}{run.stderr}")


def files_under(root: pathlib.Path) -> dict:
    """Every file below `root` (relative path -> (mode, path))."""
    return {str(p.relative_to(root)): (p.stat().st_mode & 0o7777, p)
            for p in sorted(root.rglob("*")) if p.is_file()}


@unittest.skipUnless(shutil.which("man"), "man (man-db) is not installed")
class ManPageTest(unittest.TestCase):
    def test_renders_without_warnings_at_any_width(self):
        for width in (60, 80, 120):
            with self.subTest(width=width):
                run = render(MAN_PAGE, width)
                self.assertEqual((run.stderr, run.returncode), ("", 0))
                headings = [line for line in run.stdout.splitlines() if re.match(r"[A-Z]", line)]
                self.assertEqual(headings[1:], [
                    "NAME", "SYNOPSIS", "DESCRIPTION", "GLOBAL OPTIONS", "COMMANDS",
                    "SHELL COMPLETION", "ENVIRONMENT", "FILES", "EXIT STATUS", "NOTES",
                    "SEE ALSO"])

    def test_every_command_of_the_tree_is_listed(self):
        text = render(MAN_PAGE, 400).stdout
        section = text[text.index("\nCOMMANDS\n"):text.index("\nSHELL COMPLETION\n")]
        entries = [line.strip() for line in section.splitlines() if line.startswith(" " * 7)
                   and not line.startswith(" " * 8)]
        home = tempfile.mkdtemp(prefix="zorvit-man-")
        self.addCleanup(shutil.rmtree, home, ignore_errors=True)
        for level in ("", "cache", "uaa", "uaa client", "uaa user", "uaa group"):
            help_text = subprocess.run([BINARY, *level.split(), "--help"], capture_output=True,
                                       text=True, env={"HOME": home}, timeout=60).stdout
            listing = help_text[help_text.index("COMMANDS:"):help_text.index("OPTIONS:")]
            for names in re.findall(r"^ {5}(\S+(?:, \S+)?) ", listing, re.MULTILINE):
                if level and names == "help":
                    continue  # every level's own help, said once at the top
                # "login, l" is listed as "login, l ..." and "uaa client" by its
                # subcommands ("uaa client create ...").
                command = f"{level} {names}".strip()
                with self.subTest(command=command):
                    self.assertTrue(any(e.startswith(command) or e.startswith(
                        command.split(",")[0] + " ") for e in entries), entries)


@unittest.skipUnless(shutil.which("dpkg-deb"), "dpkg-deb is not installed")
class PackageTest(unittest.TestCase):
    """`make package` and `make install` on the release build (built first if
    it is missing, as both targets do)."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = pathlib.Path(tempfile.mkdtemp(prefix="zorvit-package-"))
        make("package", f"PACKAGE_DIR={cls.tmp / 'out'}")
        [cls.deb] = (cls.tmp / "out").glob("*.deb")
        cls.unpacked = cls.tmp / "unpacked"
        subprocess.run(["dpkg-deb", "-x", str(cls.deb), str(cls.unpacked)], check=True)
        cls.prefix = cls.tmp / "prefix"
        make("install", f"PREFIX={cls.prefix}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def field(self, name: str) -> str:
        return subprocess.run(["dpkg-deb", "-f", str(self.deb), name], capture_output=True,
                              text=True, check=True).stdout.strip()

    def test_the_package_holds_the_binary_the_scripts_and_the_man_page(self):
        listing = subprocess.run(["dpkg-deb", "-c", str(self.deb)], capture_output=True,
                                 text=True, check=True).stdout
        files = sorted((line.split()[0], line.split()[1], line.split()[-1])
                       for line in listing.splitlines() if not line.startswith("d"))
        self.assertEqual(files, [
            ("-rw-r--r--", "root/root", "./usr/share/bash-completion/completions/zorvit"),
            ("-rw-r--r--", "root/root", "./usr/share/fish/vendor_completions.d/zorvit.fish"),
            ("-rw-r--r--", "root/root", "./usr/share/man/man1/zorvit.1.gz"),
            # Debian's zsh looks for packaged completions here, not in site-functions.
            ("-rw-r--r--", "root/root", "./usr/share/zsh/vendor-completions/_zorvit"),
            ("-rwxr-xr-x", "root/root", "./usr/bin/zorvit"),
        ])
        self.assertEqual(self.deb.name, f"zorvit_{VERSION}_amd64.deb")

    def test_the_control_fields(self):
        self.assertEqual(self.field("Package"), "zorvit")
        self.assertEqual(self.field("Version"), VERSION)
        self.assertEqual(self.field("Section"), "devel")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>]+@[^<>]+>$")
        self.assertTrue(self.field("Description").startswith(
            "command-line tool for developers on the Zorvit platform\n "))
        # The C++ runtime and libmd are linked in, and libcurl is opened only
        # when needed: the C library is all the binary loads.
        self.assertRegex(self.field("Depends"), r"^libc6 \(>= 2\.\d+\)$")
        self.assertEqual(self.field("Recommends"), "libcurl4")

    def test_the_packaged_binary_and_man_page_work(self):
        home = self.tmp / "home"
        home.mkdir(exist_ok=True)
        run = subprocess.run([str(self.unpacked / "usr/bin/zorvit"), "--version"],
                             capture_output=True, text=True, env={"HOME": str(home)}, timeout=60)
        self.assertEqual((run.stdout, run.returncode),
                         (f"zorvit version zorvit-labs-{VERSION}-beta\n", 0))
        page = render(self.unpacked / "usr/share/man/man1/zorvit.1.gz")
        self.assertEqual(page.stderr, "")
        self.assertIn(f"zorvit {VERSION}", page.stdout.splitlines()[-1])

    def test_make_install_lays_out_the_same_files(self):
        installed = files_under(self.prefix)
        packaged = files_under(self.unpacked / "usr")
        zsh = "share/zsh/vendor-completions/_zorvit"
        packaged["share/zsh/site-functions/_zorvit"] = packaged.pop(zsh)
        self.assertEqual(sorted(installed), sorted(packaged))
        for path, (mode, file) in installed.items():
            with self.subTest(path=path):
                self.assertEqual(mode, packaged[path][0])
                if path != "bin/zorvit":  # the packaged one is stripped
                    self.assertEqual(file.read_bytes(), packaged[path][1].read_bytes())
        for path, source in SCRIPTS.items():
            self.assertEqual((self.prefix / "share" / path).read_bytes(),
                             (ROOT / "completions" / source).read_bytes())


if __name__ == "__main__":
    unittest.main()
