"""Signals that end a run: Ctrl-C at a password prompt gives the terminal its
echo back, and a fatal signal (a crash the program cannot catch as a failure)
still prints the crash report, then ends the process by that signal."""
import signal
import subprocess

import uaa_fixture
from harness import BINARY, DRIVERS, ZorvitTestCase, sample_cf_world
from uaa_fixture import plain

CRASH_DRIVER = str(DRIVERS / "crash_driver")
UI_DRIVER = str(DRIVERS / "ui_driver")


def report(command: str, error: str) -> tuple:
    """The crash report's text before and after its stack trace."""
    head = ("\nSomething unexpected happened. This is a bug in Zorvit CLI.\n\n"
            "Please update to the latest cli and try the command again:\n"
            "https://example.test/releases\n\n"
            "Please create an issue at: https://example.test/issues\n\n"
            "Include the below information when creating the issue:\n\n"
            f"Command\n{command}\n\nCLI Version\nzorvit-labs-test-beta\n\n"
            f"Error\n{error}\n\nStack Trace\n")
    tail = ("\n\nYour Platform Details\n"
            "e.g. Mac OS X 10.11, Windows 8.1 64-bit, Ubuntu 14.04.3 64-bit\n\n"
            "Shell\ne.g. Terminal, iTerm, Powershell, Cygwin, gnome-terminal, terminator\n")
    return head, tail


class PasswordPromptInterruptTest(uaa_fixture.UaaTestCase):
    """Echo is off while a secret is typed; an interruption must not leave it off."""

    def test_ctrl_c_at_a_secret_prompt_turns_echo_back_on(self):
        cases = [
            ("client secret of uaa login", ["uaa", "login", "uaa-one", "admin", "--ca-cert",
                                            self.uaa.ca_file], BINARY, "Client Secret> "),
            ("user password of uaa login", ["uaa", "login", "uaa-one", "app", "bob", "-s",
                                            uaa_fixture.APP_SECRET, "--ca-cert", self.uaa.ca_file],
             BINARY, "Password> "),
            ("verified secret", ["verified"], UI_DRIVER, "Secret> "),
        ]
        for name, args, program, prompt in cases:
            with self.subTest(name):
                before = self.targets_file.read_bytes() if self.targets_file.exists() else None
                run = self.zorvit_pty(*args, program=program, answers=["\x03"], prompt=prompt)
                self.assertEqual(run.status, 130, run.stdout)
                self.assertTrue(run.echo, "echo stays off after Ctrl-C")
                self.assertTrue(plain(run.stdout).endswith(prompt + "\n"), run.stdout)
                self.assertNotIn("Something unexpected happened", run.stdout)
                after = self.targets_file.read_bytes() if self.targets_file.exists() else None
                self.assertEqual(after, before)

    def test_an_answer_after_the_prompt_still_works(self):
        # The prompt's signal handling does not eat the answer.
        run = self.zorvit_pty("password-then-ask", program=UI_DRIVER, answers=["pw", "bob"])
        self.assertEqual(run.status, 0, run.stdout)
        self.assertEqual(plain(run.stdout), "\nPassword> \npassword [pw]\n\nName> bob\nname [bob]\n")
        self.assertTrue(run.echo)


class FatalSignalReportTest(ZorvitTestCase):

    def assert_report(self, stdout: str, command: str, error: str):
        head, tail = report(command, error)
        self.assertTrue(stdout.startswith(head), stdout)
        self.assertTrue(stdout.endswith(tail), stdout)
        trace = stdout[len(head):-len(tail)]
        self.assertTrue(trace, stdout)
        for line in trace.split("\n"):
            self.assertTrue(line.startswith("\t"), repr(line))

    def test_each_fatal_signal_is_reported_and_ends_the_process_by_it(self):
        cases = [
            ("segv", signal.SIGSEGV, "signal SIGSEGV: segmentation violation at 0x8"),
            ("stack-overflow", signal.SIGSEGV, None),
            ("abort", signal.SIGABRT, "signal SIGABRT: abort"),
            ("bus", signal.SIGBUS, "signal SIGBUS: bus error"),
            ("fpe", signal.SIGFPE, "signal SIGFPE: floating-point exception"),
            ("ill", signal.SIGILL, "signal SIGILL: illegal instruction"),
        ]
        # Under AddressSanitizer its own handlers would answer first; the
        # report is what the release build shows.
        env = dict(self.env, ASAN_OPTIONS="handle_segv=0:handle_sigbus=0:handle_sigfpe=0:"
                   "handle_sigill=0:handle_abort=0:detect_leaks=0")
        for what, number, error in cases:
            with self.subTest(what):
                result = subprocess.run([CRASH_DRIVER, what, "--flag"], env=env, cwd=self.tmp,
                                        capture_output=True, timeout=60)
                self.assertEqual(result.returncode, -number, result.stdout)
                stdout = result.stdout.decode(errors="replace")
                if error is None:  # the address of the overflow is not known beforehand
                    self.assertIn("\nError\nsignal SIGSEGV: segmentation violation at 0x", stdout)
                    error = stdout.split("\nError\n")[1].split("\n")[0]
                self.assert_report(stdout, f"{CRASH_DRIVER} {what} --flag", error)

    def test_the_binary_reports_a_signal_sent_to_it_and_masks_secrets(self):
        # A cf curl that stands still keeps the binary waiting; then the signal comes.
        mark = self.tmp / "hang.mark"
        world = sample_cf_world()
        world["hangs"] = {"/v3/*": {"mark": str(mark), "seconds": 60}}
        self.use_cf_world(world)
        self.write_cf_config(org="org1", space="dev")
        for number in (signal.SIGSEGV, signal.SIGBUS, signal.SIGABRT):
            with self.subTest(signal.Signals(number).name):
                status, text, _ = self.signal_while_cf_waits(
                    ["create-service", "zorvit-uaa", "Free", "new-uaa", "-a", "s3cret"], number,
                    mark)
                self.assertEqual(status, -number)
                self.assertIn("Something unexpected happened. This is a bug in Zorvit CLI.", text)
                self.assertIn(f"\nCommand\n{BINARY} create-service zorvit-uaa Free new-uaa -a "
                              "[PRIVATE DATA HIDDEN]\n", text)
                self.assertIn(f"\nError\nsignal {signal.Signals(number).name}: ", text)
                self.assertNotIn("s3cret", text)
