"""The terminal UI and the crash report, driven through tests/drivers/ui_driver:
answers from files and pipes, passwords on a pseudo-terminal."""
import re
import subprocess
import unittest

from harness import DRIVERS, Run, ZorvitTestCase

DRIVER = str(DRIVERS / "ui_driver")
COLOUR = re.compile(r"\x1b\[[0-9;]*[mK]")


def plain(text: str) -> str:
    return COLOUR.sub("", text)


class UITest(ZorvitTestCase):

    def driver(self, *args: str, stdin_text: str = "") -> Run:
        """Runs the driver with `stdin_text` in a file on its standard input."""
        answers = self.tmp / "answers.txt"
        answers.write_text(stdin_text)
        with open(answers) as stdin:
            result = subprocess.run([DRIVER, *args], env=self.env, cwd=self.tmp, stdin=stdin,
                                    capture_output=True, timeout=60)
        return Run(result.stdout.decode(), result.stderr.decode(), result.returncode)

    def test_each_ask_reads_one_line_of_a_file(self):
        run = self.driver("ask", "2", stdin_text="first answer\n  second  \nthird\n")
        self.assertEqual(run.stdout, "\nAnswer> got [first answer]\n\nAnswer> got [second]\n")
        self.assertEqual((run.stderr, run.status), ("", 0))

    def test_ask_at_the_end_of_input_answers_empty(self):
        run = self.driver("ask", "2", stdin_text="only line without line feed")
        self.assertEqual(run.stdout, "\nAnswer> got []\n\nAnswer> got []\n")
        self.assertEqual(run.status, 0)

    def test_password_from_a_file_is_not_read(self):
        run = self.driver("password-then-ask", stdin_text="first\nsecond\n")
        # No prompt, nothing consumed: the next question still gets the first line.
        self.assertEqual(run.stdout, "password []\n\nName> name [first]\n")
        self.assertEqual(run.status, 0)

    def test_verified_password_without_a_terminal_fails(self):
        for stdin_text in ("pw\npw\n", ""):
            with self.subTest(stdin_text=stdin_text):
                run = self.driver("verified", stdin_text=stdin_text)
                self.assertEqual(
                    run.stdout,
                    "FAILED\nA password cannot be read: standard input is not a terminal\n")
                self.assertEqual((run.stderr, run.status), ("", 1))

    def test_verified_password_asks_again_until_both_match(self):
        run = self.zorvit_pty("verified", program=DRIVER,
                              answers=["first-pw", "second-pw", "same-pw", "same-pw", "bob"])
        self.assertEqual(run.status, 0, run.stdout)
        self.assertEqual(
            plain(run.stdout),
            "\nSecret> \n"
            "\nVerify Secret> \n"
            "\nSecret> \n"
            "\nVerify Secret> \n"
            "secret [same-pw]\n"
            # Echo is back on: the name typed shows.
            "\nName> bob\n"
            "name [bob]\n")
        # On a terminal the prompt mark is coloured.
        self.assertIn("Secret\x1b[36;1m>\x1b[0m ", run.stdout)

    def test_verified_password_fails_when_the_terminal_input_ends(self):
        run = self.zorvit_pty("verified", program=DRIVER, answers=["\x04"])  # Ctrl-D
        self.assertEqual(
            plain(run.stdout),
            "\nSecret> \nFAILED\nA password cannot be read: standard input has ended\n")
        self.assertEqual(run.status, 1)

    def test_failed_ends_quietly_with_status_1(self):
        run = self.driver("failed")
        self.assertEqual((run.stdout, run.stderr, run.status), ("FAILED\nwent wrong\n", "", 1))

    def test_escaped_failure_prints_the_crash_report(self):
        run = self.driver("crash")
        self.assertEqual(run.status, 1)
        head, trace_and_tail = run.stdout.split("Stack Trace\n")
        self.assertEqual(
            head,
            "\nSomething unexpected happened. This is a bug in Zorvit CLI.\n\n"
            "Please update to the latest cli and try the command again:\n"
            "https://example.test/releases\n\n"
            "Please create an issue at: https://example.test/issues\n\n"
            "Include the below information when creating the issue:\n\n"
            f"Command\n{DRIVER} crash\n\n"
            "CLI Version\nzorvit-labs-test-beta\n\n"
            "Error\nthe driver crashed on purpose\n\n")
        trace, tail = trace_and_tail.split("\n\nYour Platform Details\n")
        lines = trace.split("\n")
        self.assertGreater(len(lines), 1)
        for line in lines:
            self.assertTrue(line.startswith("\t"), line)
        self.assertEqual(
            tail,
            "e.g. Mac OS X 10.11, Windows 8.1 64-bit, Ubuntu 14.04.3 64-bit\n\n"
            "Shell\ne.g. Terminal, iTerm, Powershell, Cygwin, gnome-terminal, terminator\n\n")


if __name__ == "__main__":
    unittest.main()
