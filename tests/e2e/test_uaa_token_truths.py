"""What a stored log-in tells and sends near its end: a renewal is kept only
when it brings a token commands can send; the expiry messages say "expires"
while the expiry is still ahead, and an `exp` of 0 is long past; `uaa curl`
refuses a header it could not send as given before anything leaves, and on a
terminal ends a body with a line feed. Against the fake UAA over TLS, with
its token endpoint answering as each test injects."""
import json
import time
import unittest

from test_uaa_token import BOB_SCOPES, TokenTestCase, table, utc
from uaa_scim_fixture import ADMIN_SCOPES

LOG_IN_AGAIN = "Log in again: zorvit uaa login uaa-one cf bob"
# Inside the half minute in which commands no longer send a token, with room
# for the run to start before it runs out.
INSIDE_MARGIN = 20


def relative(when: int, earliest: int, latest: int) -> set:
    """How `uaa token` may show `when` from any second of a run that went from
    `earliest` to `latest`."""
    shown = set()
    for now in range(earliest, latest + 1):
        left = abs(when - now)
        if left < 60:
            span = f"{left}s"
        elif left < 3600:
            span = f"{left // 60}m"
        elif left < 86400:
            span = f"{left // 3600}h {left % 3600 // 60}m"
        else:
            span = f"{left // 86400}d {left % 86400 // 3600}h"
        shown.add(f"in {span}" if when > now else f"expired {span} ago")
    return shown


class RefusedRenewalTest(TokenTestCase):

    def test_an_answer_without_a_usable_token_stores_nothing_and_sends_nothing(self):
        def good():
            return self.server.issue_token("cf", self.bob, BOB_SCOPES)

        expired = self.server.issue_token("cf", self.bob, BOB_SCOPES, lifetime=-60)
        soon = self.server.issue_token("cf", self.bob, BOB_SCOPES, lifetime=INSIDE_MARGIN)
        cases = [
            ("no access token", {"token_type": "bearer", "refresh_token": "r2"},
             "the answer holds no access token"),
            ("empty access token", {"access_token": "", "token_type": "bearer"},
             "the answer holds no access token"),
            ("no token type", {"access_token": good(), "refresh_token": "r2"},
             "the answer holds no token type"),
            ("expired token", {"access_token": expired, "token_type": "bearer"},
             f"the new token expired at {utc(self.server.tokens[expired]['exp'])}"),
            ("token inside the margin", {"access_token": soon, "token_type": "bearer"},
             f"the new token expires at {utc(self.server.tokens[soon]['exp'])}, "
             "too soon to be sent"),
        ]
        for name, answer, why in cases:
            for command in (("uaa", "users"), ("uaa", "curl", "/Users")):
                with self.subTest(name, command=command):
                    old, refresh = self.bob_login(-600)
                    before = self.targets_file().read_bytes()
                    self.server.clear()
                    self.server.inject("/oauth/token", body={"expires_in": 43199, **answer})
                    run = self.zorvit(*command)
                    self.assertEqual((run.stdout, run.stderr, run.status), (
                        f"FAILED\nThe log-in of user bob to uaa-one expired at "
                        f"{utc(self.server.tokens[old]['exp'])} and could not be renewed: "
                        f"{why}. {LOG_IN_AGAIN}\n", "", 1))
                    self.assertEqual([(r.method, r.path) for r in self.server.requests],
                                     [("POST", "/oauth/token")])
                    self.assertEqual(self.targets_file().read_bytes(), before)

                    # The refresh token kept renews the log-in once the server answers well.
                    self.server.clear()
                    run = self.zorvit(*command)
                    self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
                    renewal, listing = self.server.requests[:2]
                    self.assertEqual(renewal.form(), [("grant_type", "refresh_token"),
                                                      ("refresh_token", refresh)])
                    self.assertEqual(listing.header("Authorization"),
                                     "bearer " + self.context()["access_token"])

    def test_a_reason_ending_in_a_full_stop_is_not_given_a_second_one(self):
        cases = [({"content_type": "text/plain"}, "Invalid response content type."),
                 ({"body": "[1]"}, "Invalid response content.")]
        for injection, why in cases:
            with self.subTest(why):
                old, _ = self.bob_login(-600)
                self.server.clear()
                self.server.inject("/oauth/token", **{"body": "{}", **injection})
                run = self.zorvit("uaa", "users")
                self.assertEqual(run.stdout, (
                    f"FAILED\nThe log-in of user bob to uaa-one expired at "
                    f"{utc(self.server.tokens[old]['exp'])} and could not be renewed: "
                    f"{why} {LOG_IN_AGAIN}\n"))

    def targets_file(self):
        return self.home / ".zorvit" / "uaac.json"


class ExpiryMessageTest(TokenTestCase):

    def test_inside_the_margin_the_log_in_expires_and_an_exp_of_0_expired(self):
        cases = [
            ("inside the margin", {"lifetime": INSIDE_MARGIN}, "expires"),
            ("exp 0", {"exp": 0}, "expired"),
            ("exp below 0", {"exp": -1}, "expired"),
        ]
        for name, claims, verb in cases:
            with self.subTest(name):
                self.token = self.server.issue_token("admin", scopes=ADMIN_SCOPES, **claims)
                self.write_targets()
                self.server.clear()
                run = self.zorvit("uaa", "clients")
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    f"FAILED\nThe log-in of client admin to uaa-one {verb} at "
                    f"{utc(self.server.tokens[self.token]['exp'])}. "
                    "Log in again: zorvit uaa login uaa-one admin\n", "", 1))
                self.assertEqual(self.server.requests, [])

    def test_uaa_token_marks_a_token_commands_will_not_send_as_it_is(self):
        cases = [
            # (name, log-in, what a token inside the margin is told to become)
            ("renewable inside the margin", lambda: self.bob_login(INSIDE_MARGIN)[0],
             ", too soon to be sent: commands renew it first"),
            ("not renewable inside the margin", lambda: self.admin_login(INSIDE_MARGIN),
             ", too soon to be sent: commands refuse it"),
            ("exp 0", lambda: self.admin_token(exp=0), ""),
            ("valid for an hour", lambda: self.admin_login(3600), ""),
        ]
        for name, log_in, mark in cases:
            with self.subTest(name):
                token = log_in()
                claims = self.server.tokens[token]
                self.server.clear()
                earliest = int(time.time())
                run = self.zorvit("uaa", "token")
                latest = int(time.time())
                user = [("User:", "bob")] if "user_name" in claims else []
                shown = {table([("Target:", "uaa-one"), ("URL:", self.server.url),
                                ("Client:", claims["client_id"]), *user, ("Scopes:", ", ".join(claims["scope"])),
                                ("Issued at:", utc(claims["iat"])),
                                ("Expires at:", f"{utc(claims['exp'])} ({age}{mark})"),
                                ("Issuer:", f"{self.server.url}/oauth/token")])
                         for age in relative(claims["exp"], earliest, latest)}
                self.assertIn(run.stdout, shown)
                self.assertEqual((run.stderr, run.status), ("", 0))
                self.assertEqual(self.server.requests, [])

    def admin_token(self, **claims) -> str:
        """Makes the admin client's log-in current with a token of these claims."""
        self.token = self.server.issue_token("admin", scopes=ADMIN_SCOPES, **claims)
        self.write_targets()
        return self.token


class CurlHeaderTest(TokenTestCase):

    def test_a_header_name_that_is_not_a_token_is_refused_before_anything_is_sent(self):
        # Expired, so that a renewal would be the first thing sent.
        self.bob_login(-600)
        allowed = "!#$%&'*+-.^_`|~"
        for name in ("X Y", " Accept", "Accept ", "X[1]", "X(y)", "X/Y", "X@Y", 'X"Y', "X=Y",
                     "X\tY", "Ä"):
            with self.subTest(name=name):
                run = self.zorvit("uaa", "curl", "/Users", "-H", f"{name}: v")
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    f"FAILED\nInvalid header name {json.dumps(name, ensure_ascii=False)}: a name "
                    f"is letters, digits and {allowed} only, with no space before the colon\n",
                    "", 1))
        for given, message in ((": v", f'Invalid header name "": a name is letters, digits and '
                                        f'{allowed} only, with no space before the colon'),
                               ("Authorization bearer s3cret-t0ken",
                                'Invalid header "Authorization ...": NAME: VALUE expected'),
                               ("X-Single-Word", 'Invalid header "X-Single-Word": NAME: VALUE expected'),
                               ("X-Thing: a\r\nInjected: b",
                                'Invalid header "X-Thing": its value holds a line break')):
            with self.subTest(given=given):
                run = self.zorvit("uaa", "curl", "/Users", "-H", given)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (f"FAILED\n{message}\n", "", 1))
        self.assertEqual(self.server.requests, [])

    def test_every_token_character_is_sent_in_a_name(self):
        name = "Ab0!#$%&'*+-.^_`|~9"
        run = self.zorvit("uaa", "curl", "/Users", "-H", f"{name}:  v  ")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        [request] = self.server.requests
        self.assertEqual(request.header(name), "v")


class CurlLineFeedTest(TokenTestCase):

    def test_a_terminal_gets_a_line_feed_after_a_body_without_one_and_a_pipe_does_not(self):
        cases = [
            # (body, status, terminal shows, pipe gets)
            ("no line feed at the end", 200, "no line feed at the end\n",
             "no line feed at the end"),
            ("ends\n", 200, "ends\n", "ends\n"),
            ("", 200, "", ""),
            ('{"error":"x"}', 404, '{"error":"x"}\nHTTP/1.1 404 Not Found\n', '{"error":"x"}'),
        ]
        for body, status, on_terminal, on_pipe in cases:
            with self.subTest(body=body, status=status):
                self.server.clear()
                self.server.inject("/Groups", status=status, body=body)
                run = self.zorvit_pty("uaa", "curl", "/Groups")
                self.assertEqual((run.stdout, run.status), (on_terminal, 0 if status < 400 else 1))
                run = self.zorvit("uaa", "curl", "/Groups")
                self.assertEqual((run.stdout, run.status), (on_pipe, 0 if status < 400 else 1))


if __name__ == "__main__":
    unittest.main()
