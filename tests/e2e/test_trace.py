"""ZORVIT_TRACE: every child process and every UAA exchange of a session in
the trace, none of its secrets; where the trace goes, and nothing at all
changed without it."""
import base64
import json
import os
import re
import stat
import unittest

from test_create_service import ADMIN_SECRET, CLIENT_SECRET, CreateServiceTestCase

APP_SECRET = "app-s3cret"
BOB_PASSWORD = "bob-pa55word"
CAROL_PASSWORD = "carol-pa55word"
DB_PASSWORD = "db-pa55word"
DB_URL_PASSWORD = "url-pa55word"
API_TOKEN = "api-t0ken"
HIDDEN = "[PRIVATE DATA HIDDEN]"
ENTRY = re.compile(r"^\[(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)\] (.*) \((\d+) ms\)$", re.M)


def entries(text: str) -> list:
    """The trace as (title, lines after the title) pairs, in order."""
    heads = list(ENTRY.finditer(text))
    ends = [h.start() for h in heads[1:]] + [len(text)]
    return [(h.group(2), text[h.end() + 1:end]) for h, end in zip(heads, ends)]


def shown(word: str) -> str:
    """A command-line word as the trace writes it."""
    return json.dumps(word) if word == "" or re.search(r"[\s\"'\\]", word) else word


class TraceTestCase(CreateServiceTestCase):
    """The create-service world, with a password-grant client app and its user
    bob on the UAA, and an instance my-db whose credentials hold secrets."""

    def setUp(self):
        super().setUp()
        self.uaa.add_client("app", APP_SECRET, authorized_grant_types=["password"],
                            scope=["openid"])
        self.uaa.add_user("bob", BOB_PASSWORD)
        self.world["service_instances"].append(self.instance("my-db", "zorvit-views", {
            "uri": f"postgres://dbuser:{DB_URL_PASSWORD}@db.example.com/db",
            "password": DB_PASSWORD, "api": {"token": API_TOKEN}}))
        self.world = self.use_cf_world(self.world)
        self.trace = self.tmp / "trace.log"

    def traced(self, *args, setting=None, **kwargs):
        env = {"ZORVIT_TRACE": str(self.trace) if setting is None else setting}
        return self.zorvit(*args, env=env, **kwargs)


class SessionTest(TraceTestCase):
    def test_a_whole_session_is_traced_without_a_secret(self):
        runs = [
            self.traced("create-service", "zorvit-acs", "Free", "my-acs", "my-uaa",
                        "-a", ADMIN_SECRET, "-c", "my-client", "-s", CLIENT_SECRET, *self.ca()),
            self.traced("uaa", "user", "create", "carol", "-p", CAROL_PASSWORD),
            self.traced("uaa", "login", "my-uaa", "app", "bob", "-s", APP_SECRET,
                        "-p", BOB_PASSWORD, *self.ca()),
            self.traced("service-info", "my-db"),
        ]
        for run in runs:
            self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        text = self.trace.read_text()
        traced = entries(text)

        # Every cf run and every UAA request, in order, each with its outcome.
        cf_entries = [(title, body) for title, body in traced if title.startswith("cf ")]
        self.assertEqual([title for title, _ in cf_entries],
                         ["cf " + " ".join(shown(w) for w in args) for args in self.cf_args()])
        for title, body in cf_entries:
            self.assertRegex(body, r"\nexit status 0\noutput(: empty| \(\d+ bytes\):)\n", title)
            self.assertRegex(body, r"^request: (GET|POST|DELETE) /v3/", title)
        http_entries = [(title, body) for title, body in traced if not title.startswith("cf ")]
        self.assertEqual(
            [title for title, _ in http_entries],
            [f"{r.method} {self.uaa.url}{r.path}" + (f"?{r.query}" if r.query else "")
             for r in self.uaa.requests])
        for title, body in http_entries:
            self.assertIn("proxy: none\ntls: certificates verified against the CA file "
                          f"{self.uaa.ca_file}\nrequest headers:\n", body, title)
            self.assertRegex(body, r"\nresponse status: [1-5]\d\d\nresponse headers:\n", title)
        self.assertEqual(len(traced), len(cf_entries) + len(http_entries))

        # What was sent and answered is readable, the secrets hidden in place.
        for path in ("/v3/service_instances", "/v3/apps", "/v3/service_credential_bindings"):
            self.assertIn(f"request: POST {path}\nrequest body (", text)
        self.assertIn(f'"trustedIssuerIds":["{self.issuer}"]', text)
        self.assertIn(f"  Authorization: Basic {HIDDEN}\n", text)
        self.assertIn(f"  Authorization: bearer {HIDDEN}\n", text)
        self.assertIn(f"grant_type=password&password={HIDDEN}&username=bob", text)
        self.assertIn(f'"client_id":"my-client","client_secret":"{HIDDEN}"', text)
        self.assertIn(f'"userName":"carol","password":"{HIDDEN}"', text)
        self.assertRegex(text, r'"access_token": ?"\[PRIVATE DATA HIDDEN\]"')
        self.assertRegex(text, r'"credentials": ?"\[PRIVATE DATA HIDDEN\]"')

        issued = list(self.uaa.tokens)
        refresh = [claims["jti"] + "-r" for claims in self.uaa.tokens.values()
                   if claims["grant_type"] == "password"]
        self.assertEqual((len(issued), len(refresh)), (2, 1))
        basics = [base64.b64encode(f"{client}:{secret}".encode()).decode()
                  for client, secret in (("admin", ADMIN_SECRET), ("app", APP_SECRET))]
        for secret in [ADMIN_SECRET, CLIENT_SECRET, APP_SECRET, BOB_PASSWORD, CAROL_PASSWORD,
                       DB_PASSWORD, DB_URL_PASSWORD, API_TOKEN] + issued + refresh + basics:
            self.assertNotIn(secret, text)


class WhereTheTraceGoesTest(TraceTestCase):
    INFO = "Getting info for service instance my-asset\n"

    def info(self, **kwargs):
        return self.traced("service-info", "my-asset", **kwargs)

    def test_the_file_is_owner_only_and_appended_to(self):
        self.assertEqual(self.info().status, 0)
        first = self.trace.read_text()
        self.assertEqual(stat.S_IMODE(os.stat(self.trace).st_mode), 0o600)
        runs = len(self.cf_args())  # the lookup, then an app and a binding made and deleted
        self.assertGreaterEqual(runs, 5)
        self.assertEqual(len(entries(first)), runs)
        self.assertEqual(self.info().status, 0)
        second = self.trace.read_text()
        self.assertTrue(second.startswith(first))
        self.assertEqual(len(entries(second)), 2 * runs)

    def test_a_path_that_cannot_be_opened_warns_once_and_the_command_works(self):
        untraced = self.zorvit("service-info", "my-asset")
        path = self.tmp / "missing" / "trace.log"
        run = self.info(setting=str(path))
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (untraced.stdout,
                          f"Cannot write the trace to {path}: No such file or directory\n", 0))
        self.assertFalse(path.parent.exists())

    def test_true_traces_to_standard_error_and_leaves_standard_output_alone(self):
        untraced = self.zorvit("service-info", "my-asset")
        calls = len(self.cf_args())
        run = self.info(setting="true")
        self.assertEqual((run.stdout, run.status), (untraced.stdout, 0))
        self.assertEqual([title for title, _ in entries(run.stderr)],
                         ["cf " + " ".join(shown(w) for w in args)
                          for args in self.cf_args()[calls:]])
        self.assertFalse(self.trace.exists())

    def test_without_a_trace_nothing_changes(self):
        untraced = self.zorvit("service-info", "my-asset")
        self.assertEqual((untraced.stderr, untraced.status), ("", 0))
        self.assertTrue(untraced.stdout.startswith(self.INFO))
        before = sorted(p.relative_to(self.tmp) for p in self.tmp.rglob("*"))
        for setting in ("", "false", "0", "False"):
            with self.subTest(setting=setting):
                run = self.info(setting=setting)
                self.assertEqual((run.stdout, run.stderr, run.status), (untraced.stdout, "", 0))
                self.assertEqual(sorted(p.relative_to(self.tmp) for p in self.tmp.rglob("*")),
                                 before)

    def test_completion_traces_only_to_a_file(self):
        untraced = self.zorvit("service-info", "--generate-bash-completion",
                               env={"ZORVIT_NO_CACHE": "true"})
        self.assertIn("my-asset\n", untraced.stdout)
        for setting, in_file in (("true", False), (str(self.trace), True)):
            with self.subTest(setting=setting):
                run = self.zorvit("service-info", "--generate-bash-completion",
                                  env={"ZORVIT_NO_CACHE": "true", "ZORVIT_TRACE": setting})
                self.assertEqual((run.stdout, run.stderr, run.status), (untraced.stdout, "", 0))
                self.assertEqual(self.trace.exists(), in_file)
        titles = [title for title, _ in entries(self.trace.read_text())]
        self.assertTrue(titles)
        for title in titles:
            self.assertTrue(title.startswith("cf curl /v3/"), title)
        missing = self.tmp / "missing" / "trace.log"
        run = self.zorvit("service-info", "--generate-bash-completion",
                          env={"ZORVIT_NO_CACHE": "true", "ZORVIT_TRACE": str(missing)})
        self.assertEqual((run.stdout, run.stderr, run.status), (untraced.stdout, "", 0))


class ChildProcessTest(TraceTestCase):
    def test_passwords_on_cf_command_lines_are_hidden_and_cf_trace_left_alone(self):
        runs = [
            self.traced("login", "--us-west", "-u", "me", "-p", "login-pa55", setting="true"),
            self.zorvit("auth", "me", "auth-pa55", env={
                "ZORVIT_TRACE": "true", "CF_TRACE": "true", "ZORVIT_NO_CF_BYPASS": "false"}),
        ]
        titles = [title for run in runs for title, _ in entries(run.stderr)]
        self.assertEqual(len(titles), 2, titles)
        self.assertRegex(titles[0], r"^cf login -a https://\S+ -u me -p \[PRIVATE DATA HIDDEN\]$")
        self.assertEqual(titles[1], f"cf auth me {HIDDEN}")
        for run in runs:
            self.assertNotIn("pa55", run.stderr)
            self.assertIn("\nexit status ", run.stderr)
        # The pass-through hands the user's own CF_TRACE on; cf curl runs get "false".
        self.assertEqual(self.cf_calls()[-1]["env"]["CF_TRACE"], "true")


if __name__ == "__main__":
    unittest.main()
