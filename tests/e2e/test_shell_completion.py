"""The shell completion scripts of completions/, loaded into a real bash, zsh
and fish that run the real binary: the candidates of typical lines, matching
of the word being typed, hints, file names where zorvit offers nothing, and
nothing at all when zorvit fails."""
import json
import os
import pathlib
import pty
import select
import shutil
import subprocess
import time
import unittest

from harness import BINARY, ZorvitTestCase, sample_cf_world

COMPLETIONS = pathlib.Path(__file__).resolve().parents[2] / "completions"
BASH_COMPLETION = pathlib.Path("/usr/share/bash-completion/bash_completion")

TOP_LEVEL = ["cf", "login", "l", "cache", "create-service", "cs", "service-info", "si", "uaa",
             "help", "h"]
UAA = ["login", "l", "target", "t", "targets", "clients", "client", "cl", "users", "user", "u",
       "groups", "group", "gr", "token", "curl", "password", "help", "h"]
FILES = ["ca.pem", "certs"]

# Lines typed before Tab, and the words every shell offers for them.
CASES = [
    ("zorvit ", TOP_LEVEL),
    ("zorvit uaa ", UAA),
    ("zorvit cf push -s ", ["cflinuxfs3", "cflinuxfs4"]),
    ("zorvit cf pu", ["push"]),
    ("zorvit cf re", ["rename", "restart", "restage", "restart-app-instance", "rename-service"]),
    ("zorvit uaa login --ca-cert ", FILES),
    ("zorvit uaa login --ca-cert c", FILES),
    ("zorvit uaa login --ca-cert ce", ["certs"]),
    ("zorvit login ", FILES),
]
# A line whose answer is a hint, the hint, and a line where the name is being typed.
HINT_LINE = "zorvit uaa login uaa-one "
HINT = "Enter: CLIENT_ID"
TYPING_LINE = "zorvit uaa login uaa-one adm"
# A line whose answer is an optional argument's hint beside flags.
USERNAME_LINE = "zorvit uaa login uaa-one admin "
LOGIN_FLAGS = ["--ca-cert", "--skip-ssl-validation", "--secret", "-s", "--scope", "--password",
               "-p", "--sso", "--passcode"]


class ShellCompletionCase(ZorvitTestCase):
    """zorvit on PATH beside the fake cf, a Cloud Foundry world with two
    stacks, and a working folder that holds ca.pem and certs/."""

    def setUp(self):
        super().setUp()
        self.use_cf_world(sample_cf_world())
        self.config = self.write_cf_config(org="org1", space="dev")
        (self.bin / "zorvit").symlink_to(BINARY)
        self.work = self.tmp / "work"
        (self.work / "certs").mkdir(parents=True)
        (self.work / "ca.pem").write_text("")
        self.env["ASAN_OPTIONS"] = "detect_leaks=0"

    def break_cf_config(self):
        self.config.write_text(json.dumps({"Target": "https://api.example.com",
                                           "AccessToken": "bearer nodots"}))

    def check_cases(self, complete):
        for line, expected in CASES:
            with self.subTest(line=line):
                self.assertEqual(sorted(complete(line)), sorted(expected))

    def shell(self, *argv, env=None) -> str:
        run_env = dict(self.env, **(env or {}))
        result = subprocess.run(argv, env=run_env, cwd=self.work, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual((result.stderr, result.returncode), ("", 0))
        return result.stdout


BASH_DRIVER = r"""
[[ -n $WITH_BASH_COMPLETION ]] && source "$BASH_COMPLETION_SCRIPT"
source "$SCRIPT"
# The words as bash splits LINE, the last one empty when LINE ends in a blank.
COMP_LINE=$LINE
COMP_POINT=${#LINE}
read -ra COMP_WORDS <<<"$LINE"
[[ $LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
"$(complete -p zorvit | sed 's/.*-F \([^ ]*\) .*/\1/')"
((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}"
true
"""


@unittest.skipUnless(shutil.which("bash"), "bash is not installed")
class BashTest(ShellCompletionCase):
    """The completion function called as bash calls it, with and without the
    bash-completion package loaded first."""

    def complete(self, line, with_package=False):
        env = {"SCRIPT": str(COMPLETIONS / "zorvit.bash"), "LINE": line,
               "BASH_COMPLETION_SCRIPT": str(BASH_COMPLETION),
               "WITH_BASH_COMPLETION": "1" if with_package else ""}
        out = self.shell("bash", "--norc", "--noprofile", "-c", BASH_DRIVER, env=env)
        return out.splitlines()

    def packages(self):
        return [False, True] if BASH_COMPLETION.exists() else [False]

    def test_candidates(self):
        for with_package in self.packages():
            with self.subTest(bash_completion=with_package):
                self.check_cases(lambda line: self.complete(line, with_package))

    def test_hint_is_listed_beside_the_placeholder_and_never_inserted(self):
        for with_package in self.packages():
            with self.subTest(bash_completion=with_package):
                self.assertEqual(self.complete(HINT_LINE, with_package), ["_", HINT])
                self.assertEqual(self.complete(TYPING_LINE, with_package), [])
                # "[USERNAME]" would match a file named U as a pattern.
                (self.work / "U").touch()
                self.assertEqual(self.complete(USERNAME_LINE, with_package),
                                 LOGIN_FLAGS + ["[USERNAME]"])
                self.assertEqual(self.complete(USERNAME_LINE + "--s", with_package),
                                 ["--skip-ssl-validation", "--secret", "--scope", "--sso"])

    def test_failure_offers_nothing(self):
        self.break_cf_config()
        self.assertEqual(self.complete("zorvit cf push "), [])

    def test_name_with_a_colon_stays_whole_with_the_package(self):
        if not BASH_COMPLETION.exists():
            self.skipTest("bash-completion is not installed")
        (self.work / "a:b.pem").write_text("")
        self.assertEqual(self.complete("zorvit uaa login --ca-cert a:", True), ["a:b.pem"])


@unittest.skipUnless(shutil.which("fish"), "fish is not installed")
class FishTest(ShellCompletionCase):
    """`complete -C LINE` in a fish that has loaded the script."""

    def complete(self, line):
        out = self.shell("fish", "--no-config", "-c",
                         'source $SCRIPT; and complete -C "$LINE"',
                         env={"SCRIPT": str(COMPLETIONS / "zorvit.fish"), "LINE": line})
        # fish marks a folder with a slash; a candidate's description follows a tab.
        return [entry.rstrip("/") for entry in out.splitlines()]

    def test_candidates(self):
        self.check_cases(self.complete)

    def test_hint_is_a_description(self):
        self.assertEqual(self.complete(HINT_LINE), ["\t" + HINT, "_"])
        self.assertEqual(self.complete(TYPING_LINE), [])
        self.assertEqual(sorted(self.complete(USERNAME_LINE)),
                         sorted(["\t[USERNAME]"] + LOGIN_FLAGS))

    def test_failure_offers_nothing(self):
        self.break_cf_config()
        self.assertEqual(self.complete("zorvit cf push "), [])


ZSHRC = r"""
fpath=("$COMPLETIONS" $fpath)
autoload -Uz compinit && compinit -u -D
LISTMAX=1000
# Every match a completion function adds is written to the capture file too;
# the compadd calls that only fill arrays (-O, -A, -D) pass straight through.
compadd() {
  if (( ${@[(I)-[OAD]]} )); then builtin compadd "$@"; return; fi
  local -a added
  builtin compadd -A added "$@"
  (( ${#added} )) && print -rl -- $added >> "$CAPTURE"
  builtin compadd "$@"
}
# Tab, then a mark in the capture file once completion is over.
complete-and-mark() {
  zle complete-word
  print -r -- "--done--" >> "$CAPTURE"
}
zle -N complete-and-mark
bindkey '^T' complete-and-mark
"""


@unittest.skipUnless(shutil.which("zsh"), "zsh is not installed")
class ZshTest(ShellCompletionCase):
    """One interactive zsh per test on a pseudo-terminal, with compinit and
    the script on its fpath; a key bound to completion records the matches
    added."""

    def setUp(self):
        super().setUp()
        zdot = self.tmp / "zdot"
        zdot.mkdir()
        (zdot / ".zshrc").write_text(ZSHRC)
        self.capture = self.tmp / "capture"
        self.capture.write_text("")
        env = dict(self.env, ZDOTDIR=str(zdot), COMPLETIONS=str(COMPLETIONS),
                   CAPTURE=str(self.capture), TERM="xterm", PS1="> ")
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(self.work)
            os.execvpe("zsh", ["zsh", "-i"], env)
        self.addCleanup(self.stop_zsh)

    def stop_zsh(self):
        os.kill(self.pid, 9)
        os.waitpid(self.pid, 0)
        os.close(self.fd)

    def complete_on_screen(self, line):
        """The matches zsh adds for `line`, and what the terminal showed."""
        done = self.capture.read_text().count("--done--\n")
        start = len(self.capture.read_text())
        # Ctrl-U empties the line the previous completion left.
        os.write(self.fd, b"\x15" + line.encode() + b"\x14")
        screen = b""
        deadline = time.time() + 30
        while self.capture.read_text().count("--done--\n") == done and time.time() < deadline:
            ready, _, _ = select.select([self.fd], [], [], 0.05)
            if ready:
                screen += os.read(self.fd, 65536)
        added = self.capture.read_text()[start:].splitlines()
        self.assertEqual(added[-1:], ["--done--"], screen)
        while select.select([self.fd], [], [], 0.2)[0]:
            screen += os.read(self.fd, 65536)
        return [m.rstrip("/") for m in added[:-1]], screen.decode(errors="replace")

    def complete(self, line):
        return self.complete_on_screen(line)[0]

    def test_candidates(self):
        self.check_cases(self.complete)

    def test_hint_is_a_message(self):
        matches, screen = self.complete_on_screen(HINT_LINE)
        self.assertEqual(matches, [])
        self.assertIn(HINT, screen)
        self.assertEqual(self.complete(TYPING_LINE), [])
        # Beside matches the message waits for the listing; it is never a match.
        self.assertEqual(self.complete(USERNAME_LINE), LOGIN_FLAGS)

    def test_failure_offers_nothing(self):
        self.break_cf_config()
        self.assertEqual(self.complete("zorvit cf push "), [])


if __name__ == "__main__":
    unittest.main()
