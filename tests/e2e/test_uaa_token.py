"""Stored UAA log-ins over time: a token that has expired is renewed with its
refresh token before anything is sent, or the command stops and says how to
log in again; `zorvit uaa token` describes the current token and `uaa curl`
sends a request of the user's choosing with it. Against the fake UAA over TLS,
with tokens whose expiry each test chooses."""
import json
import ssl
import time
import unittest
import urllib.request

import harness
from uaa_scim_fixture import ADMIN_SCOPES, UaaScimTestCase, indented

BOB_SCOPES = ["openid", "scim.read"]


def utc(seconds: int) -> str:
    return time.strftime("%Y-%m-%d %H:%M:%S UTC", time.gmtime(seconds))


def table(rows) -> str:
    """A table of the UI with empty headers: a blank header line, then the rows."""
    width = max(len(label) for label, _ in rows)
    return " " * (width + 3) + "\n" + "".join(
        f"{label.ljust(width)}   {value}\n" for label, value in rows)


class TokenTestCase(UaaScimTestCase):
    """Besides the admin client's log-in: the public client "cf" (no secret)
    that the user bob logs in through, with refresh tokens."""

    def setUp(self):
        super().setUp()
        self.server.add_client("cf", "", scope=BOB_SCOPES,
                               authorized_grant_types=["password", "refresh_token"])
        self.bob = self.server.add_user("bob", "bobpassword")

    def bob_login(self, lifetime: int) -> tuple:
        """Makes bob's password-grant log-in through "cf" the current context,
        its token expiring `lifetime` seconds from now. Gives (access token,
        refresh token); neither may be shown."""
        token = self.server.issue_token("cf", self.bob, BOB_SCOPES, lifetime=lifetime)
        claims = self.server.tokens[token]
        refresh = claims["jti"] + "-r"
        self.write_targets([self.target(contexts={"bob": {
            "jti": claims["jti"], "user_id": self.bob["id"], "user_name": "bob",
            "client_id": "cf", "access_token": token, "refresh_token": refresh,
            "token_type": "bearer", "scope": BOB_SCOPES, "current": True}})])
        self.secrets = (token, refresh, "bobpassword")
        return token, refresh

    def admin_login(self, lifetime: int) -> str:
        """Makes the admin client's log-in current with a token expiring
        `lifetime` seconds from now; gives it."""
        self.token = self.server.issue_token("admin", scopes=ADMIN_SCOPES, lifetime=lifetime)
        self.write_targets()
        return self.token

    def context(self) -> dict:
        [target] = json.loads((self.home / ".zorvit" / "uaac.json").read_text())
        [context] = target["contexts"].values()
        return context


class ExpiryTest(TokenTestCase):

    def test_an_expired_client_login_sends_nothing_and_says_how_to_log_in_again(self):
        # Expired, or expiring within the half minute a request may take.
        for lifetime, verb in ((-600, "expired"), (10, "expires")):
            token = self.admin_login(lifetime)
            expired = (f"The log-in of client admin to uaa-one {verb} at "
                       f"{utc(self.server.tokens[token]['exp'])}. "
                       "Log in again: zorvit uaa login uaa-one admin\n")
            for command in (("uaa", "clients"), ("uaa", "user", "get", "bob"),
                            ("uaa", "curl", "/Users")):
                with self.subTest(lifetime=lifetime, command=command):
                    self.server.clear()
                    run = self.zorvit(*command)
                    self.assertEqual((run.stdout, run.stderr, run.status),
                                     ("FAILED\n" + expired, "", 1))
                    self.assertEqual(self.server.requests, [])
            with self.subTest(lifetime=lifetime, command="token --raw"):
                run = self.zorvit("uaa", "token", "--raw")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("", "FAILED\n" + expired, 1))
                self.assertEqual(self.server.requests, [])

    def test_an_expired_password_login_is_renewed_once_and_the_new_token_sent(self):
        old, refresh = self.bob_login(-600)
        run = self.zorvit("uaa", "users")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        self.assertEqual([u["userName"] for u in json.loads(run.stdout)], ["bob"])
        renewal, listing = self.server.requests
        self.assertEqual((renewal.method, renewal.path), ("POST", "/oauth/token"))
        self.assertEqual(renewal.form(), [("grant_type", "refresh_token"),
                                          ("refresh_token", refresh)])
        self.assertEqual(renewal.header("Authorization"), "Basic Y2Y6")  # "cf:"
        context = self.context()
        new = context["access_token"]
        self.assertNotEqual(new, old)
        self.assertEqual(context, {
            "jti": self.server.tokens[new]["jti"], "user_id": self.bob["id"],
            "user_name": "bob", "client_id": "cf", "access_token": new,
            "refresh_token": self.server.tokens[new]["jti"] + "-r", "token_type": "bearer",
            "scope": BOB_SCOPES, "current": True})
        self.assertEqual((listing.path, listing.header("Authorization")), ("/Users", "bearer " + new))
        self.assertEqual(oct((self.home / ".zorvit" / "uaac.json").stat().st_mode & 0o777), "0o600")
        self.assertNotIn(new, run.stdout + run.stderr)
        self.assertNotIn(context["refresh_token"], run.stdout + run.stderr)

        # The renewed token serves the next command as it is.
        self.server.clear()
        self.assertEqual(self.zorvit("uaa", "users").status, 0)
        self.assertEqual([r.path for r in self.server.requests], ["/Users"])

    def test_a_refused_renewal_stops_the_command_and_keeps_the_stored_log_in(self):
        old, _ = self.bob_login(-600)
        before = (self.home / ".zorvit" / "uaac.json").read_text()
        self.server.inject("/oauth/token", status=401,
                           body={"error": "invalid_token", "error_description": "expired"})
        run = self.zorvit("uaa", "users")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"FAILED\nThe log-in of user bob to uaa-one expired at "
            f"{utc(self.server.tokens[old]['exp'])} and could not be renewed: "
            "Invalid status response: 401. Log in again: zorvit uaa login uaa-one cf bob\n",
            "", 1))
        self.assertEqual([r.path for r in self.server.requests], ["/oauth/token"])
        self.assertEqual((self.home / ".zorvit" / "uaac.json").read_text(), before)


class TokenCommandTest(TokenTestCase):

    def describe(self, token: str, age: str) -> str:
        claims = self.server.tokens[token]
        return table([("Target:", "uaa-one"), ("URL:", self.server.url), ("Client:", "cf"),
                      ("User:", "bob"), ("Scopes:", ", ".join(BOB_SCOPES)),
                      ("Issued at:", utc(claims["iat"])),
                      ("Expires at:", f"{utc(claims['exp'])} ({age})"),
                      ("Issuer:", f"{self.server.url}/oauth/token")])

    def test_the_token_is_described_and_never_shown(self):
        # Lifetimes that leave half a minute for the run to start.
        for lifetime, age in ((43170, "in 11h 59m"), (-330, "expired 5m ago"),
                              (200000, "in 2d 7h")):
            with self.subTest(age=age):
                token, _ = self.bob_login(lifetime)
                run = self.zorvit("uaa", "token")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (self.describe(token, age), "", 0))
                # Describing renews nothing.
                self.assertEqual(self.server.requests, [])

    def test_raw_prints_an_authorization_header_that_the_server_accepts(self):
        token = self.admin_login(3600)
        run = harness.ZorvitTestCase.zorvit(self, "uaa", "token", "--raw")
        self.assertEqual((run.stdout, run.stderr, run.status), (f"bearer {token}\n", "", 0))
        request = urllib.request.Request(self.server.url + "/oauth/clients/admin",
                                         headers={"Authorization": run.stdout.strip()})
        tls = ssl.create_default_context(cafile=self.server.ca_file)
        with urllib.request.urlopen(request, context=tls) as answer:
            self.assertEqual(json.load(answer)["client_id"], "admin")

    def test_raw_renews_an_expired_token_first(self):
        self.bob_login(-600)
        run = harness.ZorvitTestCase.zorvit(self, "uaa", "token", "--raw")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (f"bearer {self.context()['access_token']}\n", "", 0))
        self.assertEqual([r.path for r in self.server.requests], ["/oauth/token"])

    def test_without_a_target_raw_says_so_on_standard_error(self):
        self.write_targets([])
        run = self.zorvit("uaa", "token", "--raw")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            "", "FAILED\nNo UAA target set. Login to a UAA using the 'zorvit uaa login' command\n",
            1))


class CurlTest(TokenTestCase):

    def test_get_prints_the_body_as_received(self):
        run = self.zorvit("uaa", "curl", "/Users")
        self.assertEqual((run.stderr, run.status), ("", 0))
        self.assertEqual([u["userName"] for u in json.loads(run.stdout)["resources"]], ["bob"])
        [request] = self.server.requests
        self.assertEqual((request.method, request.path, request.query, request.body),
                         ("GET", "/Users", "", ""))
        self.assertEqual(request.header("Authorization"), "bearer " + self.token)
        self.assertEqual(request.header("Accept"), "application/json")

        self.server.inject("/Groups", body="no line feed at the end")
        run = self.zorvit("uaa", "curl", "/Groups?filter=x")
        self.assertEqual((run.stdout, run.stderr, run.status), ("no line feed at the end", "", 0))
        self.assertEqual(self.server.requests[-1].query, "filter=x")

    def test_put_sends_a_files_content_with_the_headers_given(self):
        body = self.tmp / "bob.json"
        body.write_text('{"userName":"bob","name":{"givenName":"Bob"}}')
        run = self.zorvit("uaa", "curl", f"/Users/{self.bob['id']}", "-X", "PUT",
                          "-d", f"@{body}", "-H", "If-Match: 0", "-H", "Authorization: mine")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        self.assertEqual(json.loads(run.stdout)["name"], {"givenName": "Bob"})
        [put] = self.server.requests
        self.assertEqual((put.method, put.path, put.body),
                         ("PUT", f"/Users/{self.bob['id']}", body.read_text()))
        self.assertEqual([(put.header(name)) for name in
                          ("If-Match", "Content-Type", "Authorization")],
                         ["0", "application/json", "bearer " + self.token])

    def test_data_alone_posts_it(self):
        run = self.zorvit("uaa", "curl", "/oauth/clients", "-d", '{"client_id":"new"}')
        self.assertEqual(run.status, 0, run)
        [post] = self.server.requests
        self.assertEqual((post.method, post.body), ("POST", '{"client_id":"new"}'))

    def test_include_prints_the_status_line_and_headers_first(self):
        self.server.inject("/Users", status=201, body="made", content_type="text/plain",
                           headers=[("X-Thing", "v")])
        run = self.zorvit("uaa", "curl", "/Users", "-i")
        self.assertEqual((run.stderr, run.status), ("", 0))
        head, _, body = run.stdout.partition("\n\n")
        status, *lines = head.split("\n")
        headers = dict(line.split(": ", 1) for line in lines)
        self.assertEqual((status, body), ("HTTP/1.1 201 Created", "made"))
        self.assertEqual({k: headers[k] for k in ("Content-Type", "X-Thing", "Content-Length")},
                         {"Content-Type": "text/plain", "X-Thing": "v", "Content-Length": "4"})

    def test_an_error_status_prints_the_body_then_fails_with_the_status_line(self):
        run = self.zorvit("uaa", "curl", "/nothing")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            '{"error": "not_found", "error_description": "No resource at /nothing"}',
            "HTTP/1.1 404 Not Found\n", 1))

    def test_only_a_path_on_the_target_is_accepted(self):
        for path in ("https://elsewhere.example.com/Users", "Users", "@evil.example.com/x"):
            with self.subTest(path=path):
                run = self.zorvit("uaa", "curl", path)
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    f'FAILED\nNot a path on the current target: "{path}". Give a path that '
                    'begins with "/", such as /Users: the token is only sent to the '
                    "target's own address\n", "", 1))
                self.assertEqual(self.server.requests, [])
                self.assertEqual(self.cf_args(), [])


if __name__ == "__main__":
    unittest.main()
