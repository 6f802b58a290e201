"""`zorvit uaa client secret` and `zorvit uaa user password|activate|
deactivate|unlock` against the fake UAA over TLS: what they send, and that
the log-ins they are for then succeed or fail. No secret shows in any output
or on any `cf` command line."""
import unittest

import harness
from harness import plain
from uaa_scim_fixture import NO_CONTEXT, NO_TARGET, SECRET_ADMIN_SCOPES, UaaScimTestCase
import uaa_server

REFUSED = "FAILED\nInvalid status response: 401\n"
CREATED = "2026-01-01T00:00:00.000Z"


class AccountsTest(UaaScimTestCase):
    secrets = ("adminsecret", "oldsecret", "newsecret", "typed-secret", "oldpw", "newpw",
               "typed-pw", "wrongpw")

    def setUp(self):
        super().setUp()
        self.point_uaa_one_at_the_fake()
        # The secret endpoint lets in only uaa.admin, clients.admin or clients.secret.
        self.token = self.server.issue_token("admin", scopes=SECRET_ADMIN_SCOPES)
        self.write_targets()
        self.server.add_client("app", "oldsecret", scope=["openid"])
        self.alice = self.server.add_user("alice", "oldpw")
        self.alice["meta"] = {"version": 5, "created": CREATED, "lastModified": CREATED}

    def login(self, *args: str) -> harness.Run:
        """`uaa login uaa-one ARGS`, then the admin's target back as it was."""
        run = self.zorvit("uaa", "login", "uaa-one", *args, "--ca-cert", self.server.ca_file)
        self.write_targets()
        return run

    def login_status(self, *args: str) -> str:
        """How the log-in ended: "ok", or what it printed when it failed."""
        run = self.login(*args)
        return "ok" if run.status == 0 else run.stdout

    def last_request(self, path: str):
        [request] = self.server.requests_to(path)
        return request

    # --- client secret --------------------------------------------------------------

    def test_after_a_secret_change_only_the_new_secret_logs_in(self):
        self.assertEqual(self.login_status("app", "-s", "oldsecret"), "ok")
        self.server.clear()
        run = self.zorvit("uaa", "client", "secret", "app", "-s", "newsecret")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Changing the secret of client app on service instance uaa-one\nOK\n",
                          "", 0))
        put = self.last_request("/oauth/clients/app/secret")
        self.assertEqual((put.method, put.body), ("PUT", '{"clientId":"app","secret":"newsecret"}'))
        self.assertEqual(put.header("Content-Type"), "application/json")
        self.assert_bearer_token_sent()

        self.assertEqual(self.login_status("app", "-s", "oldsecret"), REFUSED)
        self.assertEqual(self.login_status("app", "-s", "newsecret"), "ok")

    def test_secret_is_asked_twice_without_echo(self):
        run = self.zorvit_pty("uaa", "client", "secret", "app", answers=["typed-secret"] * 2)
        self.assertEqual(plain(run.stdout),
                         "\nNew Client Secret> \n\nVerify New Client Secret> \n"
                         "Changing the secret of client app on service instance uaa-one\nOK\n")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.server.clients["app"]["client_secret"], "typed-secret")

    def test_secret_of_a_missing_client_shows_the_servers_status(self):
        # The server answers a client it does not hold with a bare 404.
        run = self.zorvit("uaa", "client", "secret", "nobody", "--secret", "newsecret")
        self.assertEqual((run.stdout, run.status), (
            "Changing the secret of client nobody on service instance uaa-one\nFAILED\n"
            "Invalid status response: 404\n", 1))

    # --- user password --------------------------------------------------------------

    def test_after_a_password_change_the_new_password_logs_in(self):
        run = self.zorvit("uaa", "user", "password", "alice", "-p", "newpw")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Changing the password of user alice on service instance uaa-one\n"
                          "OK\n", "", 0))
        self.assertEqual(self.scim_requests(), [
            ("GET", "/Users", "filter=userName+eq+%22alice%22"),
            ("PUT", f"/Users/{self.alice['id']}/password", "")])
        self.assertEqual(self.server.requests[1].body, '{"password":"newpw"}')

        self.assertEqual(self.login_status("app", "alice", "-s", "oldsecret", "-p", "oldpw"),
                         REFUSED)
        self.assertEqual(self.login_status("app", "alice", "-s", "oldsecret", "-p", "newpw"), "ok")

    def test_password_is_asked_twice_without_echo_once_the_user_is_found(self):
        run = self.zorvit_pty("uaa", "user", "password", "alice", answers=["typed-pw"] * 2)
        self.assertEqual(plain(run.stdout),
                         "\nNew Password> \n\nVerify New Password> \n"
                         "Changing the password of user alice on service instance uaa-one\nOK\n")
        self.assertEqual(self.server.users[self.alice["id"]]["password"], "typed-pw")

        run = self.zorvit_pty("uaa", "user", "password", "nobody", answers=["typed-pw"] * 2)
        self.assertEqual((plain(run.stdout), run.status), ("FAILED\nUser nobody not found.\n", 1))

    # --- activate, deactivate, unlock -----------------------------------------------

    def test_a_deactivated_user_cannot_log_in_until_activated(self):
        alice_login = ("app", "alice", "-s", "oldsecret", "-p", "oldpw")
        path = f"/Users/{self.alice['id']}"
        for command, active, version, status in (("deactivate", "false", "5", REFUSED),
                                                 ("activate", "true", "6", "ok")):
            with self.subTest(command=command):
                self.server.clear()
                run = self.zorvit("uaa", "user", command, "alice")
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    f"{command[:-1].capitalize()}ing user alice on service instance uaa-one\n"
                    "OK\n", "", 0))
                self.assertEqual(self.scim_requests(), [
                    ("GET", "/Users", "filter=userName+eq+%22alice%22"), ("PATCH", path, "")])
                patch = self.server.requests[1]
                self.assertEqual((patch.body, patch.header("If-Match")),
                                 ('{"active":%s,"verified":false}' % active, version))
                self.assertEqual(self.login_status(*alice_login), status)

    def test_a_change_since_the_user_was_read_is_refused(self):
        stale = (f"Attempt to update a user ({self.alice['id']}) with wrong version: "
                 "expected=6 but found=5")
        self.server.inject(f"/Users/{self.alice['id']}", method="PATCH", status=409,
                           body={"error": "scim_resource_conflict", "message": stale,
                                 "error_description": stale})
        run = self.zorvit("uaa", "user", "deactivate", "alice")
        self.assertEqual((run.stdout, run.status), (
            "Deactivating user alice on service instance uaa-one\nFAILED\n"
            f"Invalid status response: 409. {stale}\n", 1))
        self.assertTrue(self.server.users[self.alice["id"]]["active"])

    def test_unlock_lets_a_locked_out_user_log_in_again(self):
        for _ in range(uaa_server.LOCKOUT_AFTER):
            self.login("app", "alice", "-s", "oldsecret", "-p", "wrongpw")
        alice_login = ("app", "alice", "-s", "oldsecret", "-p", "oldpw")
        self.assertEqual(self.login_status(*alice_login), REFUSED)

        self.server.clear()
        run = self.zorvit("uaa", "user", "unlock", "alice")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Unlocking user alice on service instance uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [
            ("GET", "/Users", "filter=userName+eq+%22alice%22"),
            ("PATCH", f"/Users/{self.alice['id']}/status", "")])
        self.assertEqual(self.server.requests[1].body, '{"locked":false}')
        self.assertEqual(self.login_status(*alice_login), "ok")

    # --- common steps ---------------------------------------------------------------

    def test_a_missing_user_is_not_found_and_nothing_is_written(self):
        for words in (["password", "bob", "-p", "newpw"], ["activate", "bob"],
                      ["deactivate", "bob"], ["unlock", "bob"]):
            with self.subTest(words=words):
                self.server.clear()
                run = self.zorvit("uaa", "user", *words)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("FAILED\nUser bob not found.\n", "", 1))
                self.assertEqual([m for m, _, _ in self.scim_requests()], ["GET"])

    def test_argument_check(self):
        self.assert_usage_errors((
            ("client", ["secret"]), ("client", ["secret", "a", "b"]), ("user", ["password"]),
            ("user", ["activate", "a", "b"]), ("user", ["deactivate"]), ("user", ["unlock"])))

    def test_without_a_current_target_or_context_nothing_is_asked(self):
        context = {"admin": {"client_id": "admin", "access_token": "t", "current": False}}
        for targets, message in ((None, NO_TARGET), ([self.target(contexts=context)], NO_CONTEXT)):
            with self.subTest(message=message):
                if targets is None:
                    (self.home / ".zorvit" / "uaac.json").unlink()
                else:
                    self.write_targets(targets)
                for words in (["client", "secret", "app"], ["user", "password", "alice"],
                              ["user", "activate", "alice"], ["user", "deactivate", "alice"],
                              ["user", "unlock", "alice"]):
                    run = self.zorvit_pty("uaa", *words, answers=["typed-pw"] * 2)
                    self.assertEqual((plain(run.stdout), run.status),
                                     (f"FAILED\n{message}\n", 1), words)
        self.assertEqual(self.server.requests, [])

    def test_help_and_completion(self):
        self.assertIn(
            "     delete, d  Delete a client registered with the targeted Zorvit UAA instance\n"
            "     secret     Change the secret of a client registered with the targeted Zorvit "
            "UAA instance\n", self.zorvit("uaa", "client", "--help").stdout)
        self.assertIn(
            "     delete, d   Delete a user account on the targeted Zorvit UAA instance\n"
            "     password    Change the password of a user account on the targeted Zorvit UAA "
            "instance\n"
            "     activate    Activate a user account on the targeted Zorvit UAA instance\n"
            "     deactivate  Deactivate a user account on the targeted Zorvit UAA instance\n"
            "     unlock      Unlock a user account on the targeted Zorvit UAA instance\n",
            self.zorvit("uaa", "user", "--help").stdout)
        self.assertEqual(self.zorvit("uaa", "user", "password", "--help").stdout,
                         "NAME:\n   zorvit uaa user password - Change the password of a user "
                         "account on the targeted Zorvit UAA instance\nUSAGE:\n"
                         "   zorvit uaa user password [command options] USER_NAME\nOPTIONS:\n"
                         "   --password user password, -p user password\tThe new user password\n"
                         "   \n".replace("\t", "  "))
        cases = [
            (["client"], "create\nc\nget\ng\nupdate\nu\ndelete\nd\nsecret\nhelp\nh\n"),
            (["client", "secret"], "Enter: CLIENT_ID\n_\n"),
            (["client", "secret", "app"], "--secret\n-s\n--add\n--delete-old\n"),
            (["user"], "create\nc\nget\ng\nupdate\nu\ndelete\nd\npassword\nactivate\n"
                       "deactivate\nunlock\nhelp\nh\n"),
            (["user", "password"], "Enter: USER_NAME\n_\n"),
            (["user", "password", "alice"], "--password\n-p\n"),
            (["user", "activate"], "Enter: USER_NAME\n_\n"),
            (["user", "deactivate", "alice"], ""),
            (["user", "unlock"], "Enter: USER_NAME\n_\n"),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
