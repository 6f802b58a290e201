"""`zorvit uaa password`: the current user changes their own password against
the fake UAA over TLS, then only the new one logs in; the server's refusals
come with its reason; a client's log-in is refused before anything is asked
or sent. Neither password shows in any output, the trace, a `cf` command
line or the crash report."""
import json
import shutil
import unittest

import harness
from harness import plain
from test_trace_secrets import HIDDEN, TracedTestCase
from uaa_scim_fixture import UaaScimTestCase

OLD = "old-pa55word"
NEW = "new-pa55word"
USER_SCOPES = ["openid", "password.write"]
LOGIN_REFUSED = "FAILED\nInvalid status response: 401\n"
CHANGING = "Changing the password of user alice on service instance uaa-one\n"


class OwnPasswordTest(UaaScimTestCase, TracedTestCase):
    secrets = (OLD, NEW, "wrong-pa55word")

    def setUp(self):
        super().setUp()
        self.point_uaa_one_at_the_fake()
        # A public client (no secret), as users log in through.
        self.server.add_client("cf", "", scope=USER_SCOPES,
                               authorized_grant_types=["password", "refresh_token"])
        self.alice = self.server.add_user("alice", OLD)

    def login_status(self, password: str) -> str:
        """alice's `uaa login` through "cf": "ok", or what it printed when it
        failed. A log-in that succeeds leaves alice's context current."""
        run = self.zorvit("uaa", "login", "uaa-one", "cf", "alice", "-p", password,
                          "--ca-cert", self.server.ca_file)
        return "ok" if run.status == 0 else run.stdout

    def alice_token(self) -> str:
        targets = json.loads((self.home / ".zorvit" / "uaac.json").read_text())
        [target] = targets
        return target["contexts"]["alice"]["access_token"]

    def password_requests(self):
        return self.server.requests_to(f"/Users/{self.alice['id']}/password")

    def test_after_a_change_only_the_new_password_logs_in(self):
        self.assertEqual(self.login_status(OLD), "ok")
        self.server.clear()
        run = self.zorvit("uaa", "password", "--old", OLD, "-p", NEW)
        self.assertEqual((run.stdout, run.stderr, run.status), (CHANGING + "OK\n", "", 0))
        [put] = self.server.requests
        self.assertEqual((put.method, put.path, put.body),
                         ("PUT", f"/Users/{self.alice['id']}/password",
                          json.dumps({"oldPassword": OLD, "password": NEW},
                                     separators=(",", ":"))))
        self.assertEqual(put.header("Authorization"), "bearer " + self.alice_token())
        self.assertEqual(put.header("Content-Type"), "application/json")

        self.assertEqual(self.login_status(OLD), LOGIN_REFUSED)
        self.assertEqual(self.login_status(NEW), "ok")

    def test_on_a_terminal_the_old_then_the_new_password_twice_are_asked_without_echo(self):
        self.assertEqual(self.login_status(OLD), "ok")
        run = self.zorvit_pty("uaa", "password", answers=[OLD, NEW, NEW])
        self.assertEqual(plain(run.stdout),
                         "\nCurrent Password> \n\nNew Password> \n\nVerify New Password> \n"
                         + CHANGING + "OK\n")
        self.assertEqual((run.status, run.echo), (0, True))
        self.assertEqual(self.server.users[self.alice["id"]]["password"], NEW)

    def test_the_servers_refusal_is_shown_with_its_reason_and_nothing_changes(self):
        self.assertEqual(self.login_status(OLD), "ok")
        too_long = "x" * 256
        self.secrets = (*self.secrets, too_long)
        for name, old, new, reason in (
                ("wrong old password", "wrong-pa55word", NEW,
                 "401. Old password is incorrect"),
                ("the same password again", OLD, OLD,
                 "422. Your new password cannot be the same as the old password."),
                ("against the policy", OLD, too_long,
                 "400. Password must be no more than 255 characters in length.")):
            with self.subTest(name):
                self.server.clear()
                run = self.zorvit("uaa", "password", "--old", old, "-p", new)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (f"{CHANGING}FAILED\nInvalid status response: {reason}\n", "", 1))
                self.assertEqual(len(self.password_requests()), 1)
                self.assertEqual(self.server.users[self.alice["id"]]["password"], OLD)

    def test_a_clients_log_in_is_refused_before_anything_is_asked_or_sent(self):
        # The fixture's current context is the admin client's own.
        for words in (["--old", OLD, "-p", NEW], []):
            with self.subTest(words=words):
                run = self.zorvit("uaa", "password", *words)
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    "FAILED\nThe current context is client admin's own: changing a password "
                    "needs a user's log-in. Log in as the user using the 'zorvit uaa login "
                    "UAA_INSTANCE CLIENT_ID USERNAME' command\n", "", 1))
        self.assertEqual(self.server.requests, [])

    def test_without_a_terminal_the_missing_old_password_fails_before_anything_is_sent(self):
        self.assertEqual(self.login_status(OLD), "ok")
        self.server.clear()
        run = self.zorvit("uaa", "password", "-p", NEW)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            "FAILED\nThe current password is needed: type it at a terminal or give it with "
            "--old\n", "", 1))
        self.assertEqual(self.server.requests, [])

    def test_an_expired_token_is_renewed_before_the_change_is_sent(self):
        token = self.server.issue_token("cf", self.alice, USER_SCOPES, lifetime=-600)
        claims = self.server.tokens[token]
        self.write_targets([self.target(contexts={"alice": {
            "jti": claims["jti"], "user_id": self.alice["id"], "user_name": "alice",
            "client_id": "cf", "access_token": token, "refresh_token": claims["jti"] + "-r",
            "token_type": "bearer", "scope": USER_SCOPES, "current": True}})])
        run = self.zorvit("uaa", "password", "--old", OLD, "-p", NEW)
        self.assertEqual((run.stdout, run.status), (CHANGING + "OK\n", 0))
        self.assertEqual([(r.method, r.path) for r in self.server.requests],
                         [("POST", "/oauth/token"),
                          ("PUT", f"/Users/{self.alice['id']}/password")])
        renewed = self.alice_token()
        self.assertNotEqual(renewed, token)
        self.assertEqual(self.server.requests[1].header("Authorization"), "bearer " + renewed)

    def test_neither_password_shows_in_the_trace_or_the_crash_report(self):
        self.assertEqual(self.login_status(OLD), "ok")
        # Refused, so that the same words can be sent again below.
        run = self.traced("uaa", "password", "--old", "wrong-pa55word", "-p", NEW)
        self.assertEqual(run.status, 1)
        text = self.trace_text()
        self.assertIn(f'{{"oldPassword":"{HIDDEN}","password":"{HIDDEN}"}}', text)
        for secret in self.secrets:
            self.assertNotIn(secret, text)

        # A cf that stands still while the service instance is looked up anew.
        shutil.rmtree(self.home / ".zorvit" / "cf_lookup", ignore_errors=True)
        report = self.crash_report("uaa", "password", "--old", OLD, "-p", NEW)
        command = report.split("\nCommand\n", 1)[1].split("\n", 1)[0]
        self.assertEqual(command, f"{harness.BINARY} uaa password --old {HIDDEN} -p {HIDDEN}")
        for secret in self.secrets:
            self.assertNotIn(secret, report)

    def test_help_completion_and_arguments(self):
        self.assertIn("     password    Change the password of the current user on the targeted "
                      "Zorvit UAA instance\n", self.zorvit("uaa", "--help").stdout)
        help_text = self.zorvit("uaa", "password", "--help").stdout
        self.assertEqual(help_text,
                         "NAME:\n   zorvit uaa password - Change the password of the current "
                         "user on the targeted Zorvit UAA instance\nUSAGE:\n"
                         "   zorvit uaa password [command options] [arguments...]\nOPTIONS:\n"
                         "   --old password                    The current password\n"
                         "   --password password, -p password  The new password\n   \n")
        for words, expected in ((["password"], "--old\n--password\n-p\n"),
                                (["password", "--old", OLD], "--password\n-p\n")):
            with self.subTest(words=words):
                run = self.zorvit("uaa", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        run = self.zorvit("uaa", "password", "alice")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Incorrect Usage\n\n" + help_text, "Incorrect Usage\n", 1))
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
