"""`zorvit login`: the region choice and the exact `cf login` it runs."""
import unittest

from harness import ZorvitTestCase

# The build's default endpoint settings.
US_WEST = "https://api.system.aws-usw02-pr.zorvit.io"
US_EAST = "https://api.system.asv-pr.zorvit.io"
JAPAN = "https://api.system.aws-jp01-pr.zorvit.io"
UK = "https://api.system.dc-uk01-pr.zorvit.io"

MENU = "1. US-West\n2. US-East\n3. Japan\n4. UK\n\nChoose the PoP to set> "


class LoginTest(ZorvitTestCase):
    def setUp(self):
        super().setUp()
        # Only the arguments matter here: the fake cf records them and succeeds.
        self.env["FAKE_CF_EXIT"] = "0"
    def test_switches_choose_the_region_in_fixed_precedence(self):
        cases = [
            (["--uk", "--us-east"], US_EAST),
            (["--us-west"], US_WEST),
            (["--japan", "--uk"], JAPAN),
            (["--uk"], UK),
        ]
        for switches, endpoint in cases:
            with self.subTest(switches=switches):
                self.cf_log.unlink(missing_ok=True)
                run = self.zorvit("login", *switches)
                self.assertEqual((run.stdout, run.stderr, run.status), ("", "", 0))
                self.assertEqual(self.cf_args(), [["login", "-a", endpoint]])

    def test_menu_answer(self):
        run = self.zorvit("login", input="  2 \n")
        self.assertEqual((run.stdout, run.stderr, run.status), (MENU, "", 0))
        self.assertEqual(self.cf_args(), [["login", "-a", US_EAST]])

    def test_invalid_menu_answers(self):
        for answer in ("5\n", "one\n", "\n", ""):
            with self.subTest(answer=answer):
                run = self.zorvit("l", input=answer)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (MENU, "Invalid choice!\n", 1))
        self.assertEqual(self.cf_calls(), [])

    def test_flags_are_passed_in_fixed_order(self):
        run = self.zorvit("login", "-s", "dev", "--japan", "-p", "pw", "-u", "me")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.cf_args(),
                         [["login", "-a", JAPAN, "-u", "me", "-p", "pw", "-s", "dev"]])

    def test_explicitly_empty_org_is_passed(self):
        self.zorvit("login", "--uk", "-o", "")
        self.assertEqual(self.cf_args(), [["login", "-a", UK, "-o", ""]])

    def test_switches_end_the_list(self):
        self.zorvit("login", "--sso", "--uk", "--skip-ssl-validation", "-u", "me")
        self.assertEqual(self.cf_args(),
                         [["login", "-a", UK, "-u", "me", "--skip-ssl-validation", "--sso"]])

    def test_words_before_the_flags_are_ignored(self):
        # Flags move to the front, and parsing stops at the first plain word
        # after them: -s is x, and b, -o, y and a are ignored arguments.
        run = self.zorvit("login", "a", "-s", "x", "b", "-o", "y", input="3\n")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.cf_args(), [["login", "-a", JAPAN, "-s", "x"]])

    def test_failing_cf(self):
        run = self.zorvit("login", "--uk", env={"FAKE_CF_EXIT": "1"})
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("FAILED\nError while logging user in\n", "", 1))

    def test_output_keeps_its_order_around_cf(self):
        # zorvit's standard output is buffered: the menu must still come
        # before what cf prints, and the failure after it.
        run = self.zorvit("login", input="1\n",
                          env={"FAKE_CF_STDOUT": "API endpoint: x\n", "FAKE_CF_EXIT": "1"})
        self.assertEqual((run.stdout, run.status),
                         (MENU + "API endpoint: x\nFAILED\nError while logging user in\n", 1))

    def test_cf_gets_the_terminal(self):
        run = self.zorvit_pty("login", "--uk")
        self.assertEqual(run.status, 0)
        self.assertTrue(self.cf_calls()[0]["stdin_tty"])


if __name__ == "__main__":
    unittest.main()
