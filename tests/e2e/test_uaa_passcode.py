"""`zorvit uaa login UAA_INSTANCE CLIENT_ID --sso`: a user whose account
comes from a corporate identity provider logs in with the one-time passcode a
logged-in browser got from the UAA, asked on a terminal with the server's own
question or given with --passcode, against the fake UAA over TLS. A code
serves once and for five minutes; a refusal says the server's reason and
stores nothing; the stored log-in renews like a password log-in; the code
shows nowhere: not on the screen, in the trace or in the crash report."""
import json

import uaa_fixture
from test_trace_secrets import HIDDEN, TracedTestCase
from test_uaa_login import current_table
from test_uaa_token import utc
from uaa_fixture import plain

SCOPES = ["openid", "scim.read"]
FAILED_CODE = "FAILED\nInvalid status response: 401. Invalid passcode\n"


class PasscodeTestCase(uaa_fixture.UaaTestCase):
    """The public client "cf" (no secret, password and refresh-token grants)
    and carol, whose account comes from the identity provider corp-saml and
    has no UAA password."""

    def setUp(self):
        super().setUp()
        self.uaa.add_client("cf", "", scope=SCOPES,
                            authorized_grant_types=["password", "refresh_token"])
        self.carol = self.uaa.add_user("carol", "", origin="corp-saml")

    def context(self) -> dict:
        [target] = self.targets()
        [context] = target["contexts"].values()
        return context

    def grant_form(self) -> list:
        return self.uaa.requests_to("/oauth/token")[-1].form()


class PasscodeLoginTest(PasscodeTestCase):

    def test_the_code_asked_on_a_terminal_with_the_servers_question(self):
        # The server words the question and names the page, which may be on
        # another host than the UAA's API; without an identity provider's link
        # it offers none, and the question names the target's own page.
        cases = [
            ("the server's prompt", "https://login.example.invalid",
             "Temporary Authentication Code ( Get one at https://login.example.invalid/passcode )"),
            ("no prompt offered", None,
             f"Temporary Authentication Code ( Get one at {self.uaa.url}/passcode )"),
        ]
        for name, login_url, question in cases:
            with self.subTest(name):
                self.uaa.identity_providers = ["corp-saml"] if login_url else []
                self.uaa.login_url = login_url
                self.uaa.clear()
                code = self.uaa.issue_passcode("carol")
                # An empty client secret for the public client, then the code.
                run = self.zorvit_prompted("uaa", "login", "uaa-one", "cf", "--sso",
                                           "--ca-cert", self.uaa.ca_file, answers=["", code])
                self.assertEqual(run.status, 0, run.stdout)
                token = self.context()["access_token"]
                self.assertEqual(plain(run.stdout),
                                 "\nClient Secret> \n\n" + question + "> \n" +
                                 current_table("uaa-one", self.uaa.url, "cf", token, user="carol"))
                self.assertTrue(run.echo)
                [probe] = self.uaa.requests_to("/login")
                self.assertEqual(probe.header("Accept"), "application/json")
                [grant] = self.uaa.requests_to("/oauth/token")
                self.assertEqual(grant.form(), [("grant_type", "password"), ("passcode", code)])
                self.assertEqual(grant.header("Authorization"), "Basic Y2Y6")  # "cf:"

    def test_the_passcode_flag_for_scripts(self):
        code = self.uaa.issue_passcode("carol")
        run = self.login("uaa-one", "cf", "--passcode", code, "--scope", "openid")
        token = self.context()["access_token"]
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (current_table("uaa-one", self.uaa.url, "cf", token, user="carol"), "", 0))
        self.assertEqual([(r.method, r.path) for r in self.uaa.requests],
                         [("GET", "/login"), ("POST", "/oauth/token")])
        self.assertEqual(self.grant_form(), [("grant_type", "password"), ("passcode", code),
                                             ("scope", "openid")])
        # Stored as a password log-in is: the user's name and ID from the token.
        claims = self.uaa.tokens[token]
        self.assertEqual(self.context(), {
            "jti": claims["jti"], "user_id": self.carol["id"], "user_name": "carol",
            "client_id": "cf", "access_token": token, "refresh_token": claims["jti"] + "-r",
            "token_type": "bearer", "scope": ["openid"], "current": True})

    def test_a_refused_code_says_the_servers_reason_and_stores_nothing(self):
        def used():
            code = self.uaa.issue_passcode("carol")
            self.assertEqual(self.login("uaa-one", "cf", "--passcode", code).status, 0)
            return code

        def voided():
            code = self.uaa.issue_passcode("carol")
            self.uaa.issue_passcode("carol")
            return code

        cases = [
            ("a code never issued", lambda: "NotAC0de00", "cf", FAILED_CODE),
            ("a code used once already", used, "cf", FAILED_CODE),
            ("a code past its five minutes",
             lambda: self.uaa.issue_passcode("carol", lifetime=-1), "cf", FAILED_CODE),
            ("a code voided by a newer one", voided, "cf", FAILED_CODE),
            ("a client the password grant is not for",
             lambda: self.uaa.issue_passcode("carol"), "admin",
             "FAILED\nInvalid status response: 401. Unauthorized grant type: password\n"),
        ]
        for name, make_code, client, failure in cases:
            with self.subTest(name):
                code = make_code()
                before = self.targets_file.read_text() if self.targets_file.exists() else None
                secret = ["-s", uaa_fixture.ADMIN_SECRET] if client == "admin" else []
                run = self.login("uaa-one", client, "--passcode", code, *secret)
                self.assertEqual((run.stdout, run.stderr, run.status), (failure, "", 1))
                after = self.targets_file.read_text() if self.targets_file.exists() else None
                self.assertEqual(after, before)
                # Whatever the refusal, the code is spent.
                self.assertEqual(self.login("uaa-one", "cf", "--passcode", code).stdout,
                                 FAILED_CODE)

    def test_without_a_terminal_or_the_flag_nothing_is_asked_of_the_server(self):
        run = self.login("uaa-one", "cf", "--sso")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            "FAILED\nA passcode is required: type it at the prompt on a terminal, "
            "or give --passcode\n", "", 1))
        self.assertEqual([r.path for r in self.uaa.requests], ["/login"])
        self.assertFalse(self.targets_file.exists())

    def test_a_passcode_log_in_names_no_user(self):
        for words in (["uaa-one", "cf", "carol", "--sso"],
                      ["uaa-one", "cf", "carol", "--passcode", "c0de"]):
            with self.subTest(words=words):
                run = self.zorvit("uaa", "login", *words)
                self.assertEqual((run.stderr, run.status), ("Incorrect Usage\n", 1))
        self.assertEqual(self.uaa.requests, [])
        self.assertEqual(self.cf_args(), [])


class PasscodeRenewalTest(PasscodeTestCase):

    def test_the_stored_log_in_renews_like_a_password_log_in(self):
        # Tokens of ten seconds are too close to their end to be sent: the
        # next command renews the log-in first.
        self.uaa.clients["cf"]["access_token_validity"] = 10
        self.assertEqual(self.login("uaa-one", "cf", "--passcode",
                                    self.uaa.issue_passcode("carol")).status, 0)
        old = self.context()
        del self.uaa.clients["cf"]["access_token_validity"]
        self.uaa.clear()

        run = self.zorvit("uaa", "users")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        renewal, listing = self.uaa.requests
        self.assertEqual(renewal.form(), [("grant_type", "refresh_token"),
                                          ("refresh_token", old["refresh_token"])])
        new = self.context()
        self.assertNotEqual(new["access_token"], old["access_token"])
        self.assertEqual((new["user_name"], new["user_id"]), ("carol", self.carol["id"]))
        self.assertEqual(listing.header("Authorization"), "bearer " + new["access_token"])


    def test_a_refused_renewal_asks_for_a_new_passcode(self):
        # carol has no UAA password: the log-in to suggest is by passcode.
        self.uaa.clients["cf"]["access_token_validity"] = 25
        self.assertEqual(self.login("uaa-one", "cf", "--passcode",
                                    self.uaa.issue_passcode("carol")).status, 0)
        expires = self.uaa.tokens[self.context()["access_token"]]["exp"]
        self.uaa.inject("/oauth/token", status=401,
                        body={"error": "invalid_token", "error_description": "expired"})
        run = self.zorvit("uaa", "users")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"FAILED\nThe log-in of user carol to uaa-one expires at {utc(expires)} and could "
            "not be renewed: Invalid status response: 401. "
            "Log in again: zorvit uaa login uaa-one cf --sso\n", "", 1))

class PasscodeSecretsTest(PasscodeTestCase):
    """The code shows in no output and no trace, typed or given by flag."""

    def test_the_trace_hides_the_code(self):
        self.uaa.add_identity_provider("corp-saml")
        trace = self.tmp / "trace.log"
        typed = self.uaa.issue_passcode("carol")
        run = self.zorvit_pty("uaa", "login", "uaa-one", "cf", "--sso",
                              "--ca-cert", self.uaa.ca_file, answers=["", typed], prompt="> ",
                              env={"ZORVIT_TRACE": str(trace)})
        self.assertEqual(run.status, 0, run.stdout)
        flagged = self.uaa.issue_passcode("carol")
        piped = self.zorvit("uaa", "login", "uaa-one", "cf", "--passcode", flagged,
                            "--ca-cert", self.uaa.ca_file, env={"ZORVIT_TRACE": str(trace)})
        self.assertEqual(piped.status, 0, piped.stdout)
        text = trace.read_text()
        self.assertEqual(text.count(f"passcode={HIDDEN}"), 2, text)
        for shown in (text, run.stdout, piped.stdout, piped.stderr):
            self.assertNotIn(typed, shown)
            self.assertNotIn(flagged, shown)

    def test_a_code_the_server_quotes_in_its_refusal_is_hidden(self):
        code = self.uaa.issue_passcode("carol")
        self.uaa.inject("/oauth/token", status=401, body={
            "error": "unauthorized", "error_description": f"Passcode {code} is not valid"})
        run = self.login("uaa-one", "cf", "--passcode", code)
        self.assertEqual((run.stdout, run.status),
                         (f"FAILED\nInvalid status response: 401. Passcode {HIDDEN} is not valid\n",
                          1))


class PasscodeCrashReportTest(TracedTestCase):

    def test_the_crash_report_hides_the_code(self):
        report = self.crash_report("uaa", "login", "uaa-one", "cf", "--passcode", "crash-c0de-7")
        command = report.split("\nCommand\n", 1)[1].split("\n", 1)[0]
        self.assertIn(f"--passcode {HIDDEN}", command)
        self.assertNotIn("crash-c0de-7", report)
