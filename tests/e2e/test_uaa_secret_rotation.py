"""`zorvit uaa client secret --add | --delete-old` against the fake UAA over
TLS: a client's secret changed without downtime. Between the two steps the
client logs in with either secret; after them only with the new one. The
UAA's refusals (a third secret, the last one deleted, a log-in that may not
change the secret) end the command with the UAA's reason."""
import base64
import http.client
import ssl
import urllib.parse
import unittest

from harness import plain
from uaa_scim_fixture import ADMIN_SCOPES, SECRET_ADMIN_SCOPES, UaaScimTestCase

REFUSED = "FAILED\nInvalid status response: 401\n"
ADD = "Adding a secret to client app on service instance uaa-one\n"
DELETE = "Deleting the old secret of client app on service instance uaa-one\n"


class SecretRotationTest(UaaScimTestCase):
    secrets = ("adminsecret", "oldsecret", "newsecret", "thirdsecret", "typed-secret")

    def setUp(self):
        super().setUp()
        self.point_uaa_one_at_the_fake()
        self.server.add_client("app", "oldsecret", authorities=["uaa.none"])
        self.log_in_as_admin(SECRET_ADMIN_SCOPES)

    def log_in_as_admin(self, scopes):
        self.token = self.server.issue_token("admin", scopes=scopes)
        self.write_targets()

    def login_status(self, secret: str) -> str:
        """How `uaa login` as the client app ended: "ok", or what it printed
        when it failed. The admin's target is put back after it."""
        run = self.zorvit("uaa", "login", "uaa-one", "app", "-s", secret,
                          "--ca-cert", self.server.ca_file)
        self.write_targets()
        return "ok" if run.status == 0 else run.stdout

    def logins(self) -> dict:
        return {s: self.login_status(s) for s in ("oldsecret", "newsecret")}

    def rotate(self, *flags):
        self.server.clear()
        run = self.zorvit("uaa", "client", "secret", "app", *flags)
        sent = [(r.method, r.path, r.body) for r in self.server.requests]
        return (run.stdout, run.stderr, run.status), sent

    def test_both_secrets_log_in_until_the_old_one_is_deleted(self):
        self.assertEqual(self.rotate("--add", "-s", "newsecret"), (
            (ADD + "OK\n", "", 0),
            [("PUT", "/oauth/clients/app/secret",
              '{"clientId":"app","secret":"newsecret","changeMode":"ADD"}')]))
        self.assert_bearer_token_sent()
        self.assertEqual(self.logins(), {"oldsecret": "ok", "newsecret": "ok"})

        self.assertEqual(self.rotate("--delete-old"), (
            (DELETE + "OK\n", "", 0),
            [("PUT", "/oauth/clients/app/secret", '{"clientId":"app","changeMode":"DELETE"}')]))
        self.assertEqual(self.logins(), {"oldsecret": REFUSED, "newsecret": "ok"})

    def test_a_plain_change_replaces_both_secrets(self):
        self.rotate("--add", "-s", "newsecret")
        self.assertEqual(self.rotate("-s", "thirdsecret")[0][2], 0)
        self.assertEqual(self.logins(), {"oldsecret": REFUSED, "newsecret": REFUSED})
        self.assertEqual(self.login_status("thirdsecret"), "ok")
        # With one secret left, there is no old one to delete.
        self.assertEqual(self.rotate("--delete-old")[0][2], 1)

    def test_the_token_endpoint_takes_either_secret_by_basic_and_by_form(self):
        self.rotate("--add", "-s", "newsecret")
        for secret, status in (("oldsecret", 200), ("newsecret", 200), ("thirdsecret", 401)):
            for how in ("basic", "form"):
                with self.subTest(secret=secret, how=how):
                    self.assertEqual(self.client_credentials(secret, how), status)

    def client_credentials(self, secret: str, how: str) -> int:
        """The status of a client-credentials token request for app."""
        form = {"grant_type": "client_credentials"}
        headers = {"Content-Type": "application/x-www-form-urlencoded"}
        if how == "basic":
            basic = base64.b64encode(f"app:{secret}".encode()).decode()
            headers["Authorization"] = "Basic " + basic
        else:
            form.update(client_id="app", client_secret=secret)
        context = ssl.create_default_context(cafile=self.server.ca_file)
        connection = http.client.HTTPSConnection("127.0.0.1", self.server.port, context=context)
        self.addCleanup(connection.close)
        connection.request("POST", "/oauth/token", urllib.parse.urlencode(form), headers)
        answer = connection.getresponse()
        answer.read()
        return answer.status

    def test_the_servers_refusals_fail_with_its_reason_and_change_nothing(self):
        two = "client secret is either empty or client already has two secrets."
        one = "client secret is either empty or client has only one secret."
        cases = [
            # (secrets held, scopes of the log-in, flags, output after the first line)
            (["oldsecret", "newsecret"], SECRET_ADMIN_SCOPES, ["--add", "-s", "thirdsecret"],
             f"FAILED\nInvalid status response: 400. {two}\n"),
            ("oldsecret", SECRET_ADMIN_SCOPES, ["--delete-old"],
             f"FAILED\nInvalid status response: 400. {one}\n"),
            # clients.secret alone lets a client change its own secret only.
            ("oldsecret", ADMIN_SCOPES + ["clients.secret"], ["--add", "-s", "newsecret"],
             "FAILED\nInvalid status response: 400. "
             "Bad request. Not permitted to change another client's secret\n"),
            ("oldsecret", ADMIN_SCOPES, ["--add", "-s", "newsecret"],
             "FAILED\nInvalid status response: 403. Insufficient scope for this resource\n"),
        ]
        for held, scopes, flags, failure in cases:
            with self.subTest(flags=flags, scopes=scopes):
                self.server.clients["app"]["client_secret"] = held
                self.log_in_as_admin(scopes)
                (stdout, stderr, status), _ = self.rotate(*flags)
                first = DELETE if "--delete-old" in flags else ADD
                self.assertEqual((stdout, stderr, status), (first + failure, "", 1))
                self.assertEqual(self.server.clients["app"]["client_secret"], held)

    def test_a_missing_client_is_the_servers_bare_404(self):
        for flags, first in ((["--add", "-s", "newsecret"], ADD), (["--delete-old"], DELETE)):
            with self.subTest(flags=flags):
                run = self.zorvit("uaa", "client", "secret", "nobody", *flags)
                self.assertEqual((run.stdout, run.status), (
                    first.replace("app", "nobody") + "FAILED\nInvalid status response: 404\n",
                    1))

    def test_add_asks_the_secret_twice_without_echo_and_delete_old_asks_nothing(self):
        run = self.zorvit_pty("uaa", "client", "secret", "app", "--add",
                              answers=["typed-secret"] * 2)
        self.assertEqual((plain(run.stdout), run.status), (
            "\nNew Client Secret> \n\nVerify New Client Secret> \n" + ADD + "OK\n", 0))
        self.assertEqual(self.server.clients["app"]["client_secret"],
                         ["oldsecret", "typed-secret"])

        run = self.zorvit_pty("uaa", "client", "secret", "app", "--delete-old")
        self.assertEqual((plain(run.stdout), run.status), (DELETE + "OK\n", 0))
        self.assertEqual(self.server.clients["app"]["client_secret"], "typed-secret")

    def test_delete_old_takes_neither_add_nor_a_secret(self):
        self.assert_usage_errors((
            ("client", ["secret", "app", "--add", "--delete-old"]),
            ("client", ["secret", "app", "--delete-old", "-s", "newsecret"]),
            ("client", ["secret", "--delete-old"])))

    def test_help_and_completion(self):
        self.assertEqual(self.zorvit("uaa", "client", "secret", "--help").stdout, HELP)
        cases = [
            ([], "--secret\n-s\n--add\n--delete-old\n"),
            (["--add"], "--secret\n-s\n"),
            (["-s", "x"], "--add\n"),
            (["--delete-old"], ""),
        ]
        for flags, expected in cases:
            with self.subTest(flags=flags):
                run = self.zorvit("uaa", "client", "secret", "app", *flags,
                                  "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])


HELP = (
    "NAME:\n   zorvit uaa client secret - Change the secret of a client registered with the "
    "targeted Zorvit UAA instance\nUSAGE:\n   zorvit uaa client secret [command options] "
    "CLIENT_ID\nOPTIONS:\n"
    "   --secret secret, -s secret  The new secret for the client\n"
    "   --add                       Add the secret beside the current one: both work until "
    "--delete-old\n"
    "   --delete-old                Delete the older of the client's two secrets\n   \n")

if __name__ == "__main__":
    unittest.main()
