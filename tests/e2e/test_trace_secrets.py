"""ZORVIT_TRACE and the crash report keep secrets to themselves: the words of
cf command lines handed through, bodies sent from files, the passwords of
URLs and proxies, tokens a server echoes. And where the trace may go: the
values ZORVIT_TRACE takes, never a completion's standard error, only a file
of the user's own."""
import json
import os
import re
import signal
import subprocess
import unittest

from harness import BINARY, ZorvitTestCase, sample_cf_world
from uaa_scim_fixture import UaaScimTestCase
import simulator

HIDDEN = "[PRIVATE DATA HIDDEN]"
ENTRY = re.compile(r"^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\] (.*) \(\d+ ms\)$", re.M)

# A cf that stands still once started, as one waiting on a slow platform: it
# appends its pid to $HANG_MARK and sleeps, so that a signal can reach zorvit
# while it waits for its child.
HANGING_CF = """import os, time
with open(os.environ["HANG_MARK"], "a") as f:
    f.write(f"{os.getpid()}\\n")
time.sleep(120)
"""


def entries(text: str) -> list:
    """The trace as (title, lines after the title) pairs, in order."""
    heads = list(ENTRY.finditer(text))
    ends = [h.start() for h in heads[1:]] + [len(text)]
    return [(h.group(1), text[h.end() + 1:end]) for h, end in zip(heads, ends)]


class TracedTestCase(ZorvitTestCase):
    """The sample platform targeted at org1/dev, a trace file to fill, and a
    way to provoke the crash report while a cf child runs."""

    def setUp(self):
        super().setUp()
        self.use_cf_world(sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        self.trace = self.tmp / "trace.log"

    def traced(self, *args, env=None, **kwargs):
        """A run with the trace in self.trace, which is emptied first."""
        self.trace.unlink(missing_ok=True)
        return self.zorvit(*args, env={"ZORVIT_TRACE": str(self.trace), **(env or {})},
                           **kwargs)

    def trace_text(self) -> str:
        return self.trace.read_text() if self.trace.exists() else ""

    def crash_report(self, *args: str) -> str:
        """What the binary prints when a fatal signal reaches it while the
        cf child of `zorvit ARGS` stands still: the crash report."""
        hang_bin = self.tmp / "hang-bin"
        if not hang_bin.exists():
            hang_bin.mkdir()
            script = self.tmp / "hanging_cf.py"
            script.write_text(HANGING_CF)
            simulator.install_wrapper(hang_bin, "cf", script)
        env = dict(self.env, PATH=f"{hang_bin}{os.pathsep}{self.env['PATH']}",
                   HANG_MARK=str(self.tmp / "hang.mark"),
                   ASAN_OPTIONS="handle_segv=0:detect_leaks=0")
        status, stdout, stderr = self.signal_while_cf_waits(args, signal.SIGSEGV,
                                                            self.tmp / "hang.mark", env)
        self.assertEqual(status, -signal.SIGSEGV)
        report = stdout + stderr
        self.assertIn("Something unexpected happened. This is a bug in Zorvit CLI.", report)
        return report


class CommandLineSecretsTest(TracedTestCase):
    """Each command line carries one secret; neither the trace of its cf run,
    nor what zorvit prints, nor its crash report shows it."""

    CASES = [
        ("auth's password", ["cf", "auth", "me", "auth-pa55word"], "auth-pa55word"),
        ("auth's password with --origin",
         ["cf", "auth", "--origin", "ldap", "me", "origin-pa55word"], "origin-pa55word"),
        ("auth's client secret",
         ["cf", "auth", "my-client", "client-s3cret", "--client-credentials"], "client-s3cret"),
        ("auth's password through the fallback", ["auth", "me", "fallback-pa55word"],
         "fallback-pa55word"),
        ("create-user's password", ["cf", "create-user", "bob", "bobs-pa55word"],
         "bobs-pa55word"),
        ("create-user's password through the fallback",
         ["create-user", "carol", "carols-pa55word", "--origin", "uaa"], "carols-pa55word"),
        ("a password joined to -p", ["cf", "login", "-u", "me", "-pjoined-pa55word"],
         "joined-pa55word"),
        ("an SSO passcode", ["cf", "login", "--sso-passcode", "sso-passc0de"], "sso-passc0de"),
        ("a URL's password", ["cf", "login", "-a", "https://admin:url-pa55word@api.example.com"],
         "url-pa55word"),
        ("an Authorization header",
         ["cf", "curl", "/v3/apps", "-H", "Authorization: bearer header-t0ken"], "header-t0ken"),
        ("an API key header", ["cf", "curl", "/v3/apps", "-H", "X-Api-Key: api-k3y-value"],
         "api-k3y-value"),
        ("a JSON body", ["cf", "curl", "/v3/users", "-X", "POST",
                         "-d", '{"name":"bob","password":"json-pa55word"}'], "json-pa55word"),
        ("a query's token", ["cf", "curl", "/v3/apps?names=a&access_token=query-t0ken"],
         "query-t0ken"),
        ("create-service parameters",
         ["cf", "create-service", "db", "small", "my-db", "-c", '{"admin_password":"cs-s3cret"}'],
         "cs-s3cret"),
        ("bind-service parameters",
         ["cf", "bind-service", "app1", "my-db", "-c", '{"credentials":{"key":"bs-s3cret"}}'],
         "bs-s3cret"),
        ("update-service parameters",
         ["cf", "update-service", "my-db", "-c", '{"client_secret":"us-s3cret"}'], "us-s3cret"),
        ("create-service-key parameters",
         ["cf", "create-service-key", "my-db", "k", "-c", '{"api_token":"csk-s3cret"}'],
         "csk-s3cret"),
        ("set-env of a secret name", ["cf", "set-env", "app1", "DB_PASSWORD", "env-pa55word"],
         "env-pa55word"),
        ("set-env through its alias", ["cf", "se", "app1", "STRIPE_API_KEY", "env-api-k3y"],
         "env-api-k3y"),
    ]

    def test_no_cf_command_line_shows_its_secret(self):
        for name, args, secret in self.CASES:
            with self.subTest(name):
                # The cf of this run does nothing and says nothing: all that
                # shows a secret here would be zorvit's own doing.
                run = self.traced(*args, env={"FAKE_CF_EXIT": "0"})
                self.assertEqual(run.status, 0, run.stdout + run.stderr)
                self.assertEqual(self.cf_args()[-1], args[1:] if args[0] == "cf" else args)
                text = self.trace_text()
                [(title, body)] = entries(text)
                self.assertTrue(title.startswith("cf " + (args[1] if args[0] == "cf" else args[0])),
                                title)
                self.assertIn(HIDDEN, title)
                self.assertIn("exit status 0\n", body)
                for shown in (text, run.stdout, run.stderr):
                    self.assertNotIn(secret, shown)

    def test_the_crash_report_hides_them_as_the_trace_does(self):
        for name, args, secret in self.CASES:
            with self.subTest(name):
                report = self.crash_report(*args)
                command = report.split("\nCommand\n", 1)[1].split("\n", 1)[0]
                self.assertTrue(command.startswith(f"{BINARY} {args[0]} "), command)
                self.assertIn(HIDDEN, command)
                self.assertNotIn(secret, report)

    def test_what_is_not_secret_is_shown_as_given(self):
        args = ["cf", "set-env", "app1", "LOG_LEVEL", "debug"]
        self.traced(*args, env={"FAKE_CF_EXIT": "0"})
        self.assertEqual([title for title, _ in entries(self.trace_text())],
                         ["cf set-env app1 LOG_LEVEL debug"])
        report = self.crash_report(*args)
        self.assertIn(f"\nCommand\n{BINARY} cf set-env app1 LOG_LEVEL debug\n", report)


class BodyFileSecretsTest(TracedTestCase):
    """`zorvit cf curl -d @FILE`: the trace shows the request and the file's
    content as it shows those of zorvit's own cf curl runs, each secret hidden."""

    BODIES = [
        ("a JSON member", '{"name":"bob","password":"file-pa55word"}', "file-pa55word"),
        ("a URL inside JSON, its slashes escaped",
         '{"uri":"postgres:\\/\\/dbuser:esc-pa55word@db.example.com:5432\\/db"}',
         "esc-pa55word"),
        ("a text line", "user: bob\npassword: text-pa55word\n", "text-pa55word"),
        ("a form that starts like an array", "[0]=x&password=form-pa55word&n=1",
         "form-pa55word"),
        ("a header line", "X-Api-Key: body-api-k3y\n", "body-api-k3y"),
        ("a variable line", "export DB_SECRET=var-s3cret\n", "var-s3cret"),
    ]

    def test_the_body_of_a_file_is_traced_without_its_secret(self):
        for name, content, secret in self.BODIES:
            with self.subTest(name):
                body = self.tmp / "body.txt"
                body.write_text(content)
                run = self.traced("cf", "curl", "/v3/service_instances", "-X", "PUT",
                                  "-d", f"@{body}", env={"FAKE_CF_EXIT": "0"})
                self.assertEqual(run.status, 0, run.stdout + run.stderr)
                self.assertEqual(self.cf_calls()[-1]["body"], content)  # cf did send it
                text = self.trace_text()
                [(title, lines)] = entries(text)
                self.assertEqual(title, f"cf curl /v3/service_instances -X PUT -d @{body}")
                self.assertTrue(lines.startswith(
                    "request: PUT /v3/service_instances\n"
                    f"request body ({len(content.encode())} bytes):\n"), lines)
                self.assertIn(HIDDEN, lines)
                for shown in (text, run.stdout, run.stderr):
                    self.assertNotIn(secret, shown)
                report = self.crash_report("cf", "curl", "/v3/x", "-d", f"@{body}")
                self.assertNotIn(secret, report)

    def test_data_without_a_method_is_a_post(self):
        body = self.tmp / "app.json"
        body.write_text('{"name":"new-app"}')
        self.traced("cf", "curl", "/v3/apps", "-d", f"@{body}", env={"FAKE_CF_EXIT": "0"})
        [(_, lines)] = entries(self.trace_text())
        self.assertTrue(lines.startswith(
            'request: POST /v3/apps\nrequest body (18 bytes):\n{"name":"new-app"}\n'), lines)

    def test_a_file_that_cannot_be_read_is_said_so(self):
        missing = self.tmp / "missing.json"
        self.traced("cf", "curl", "/v3/apps", "-d", f"@{missing}", env={"FAKE_CF_EXIT": "0"})
        [(_, lines)] = entries(self.trace_text())
        self.assertTrue(lines.startswith(
            f"request: POST /v3/apps\nrequest body: {missing} cannot be read: "
            "No such file or directory\n"), lines)


class CfTokenTest(TracedTestCase):
    def test_cfs_own_token_quoted_in_an_answer_is_hidden(self):
        token = json.loads(self.home.joinpath(".cf", "config.json").read_text())["AccessToken"]
        token = token.split(" ", 1)[1]
        world = self.cf_world()
        world["failures"] = {"/v3/apps*": {"stdout": {"errors": [{
            "code": 1000, "title": "CF-InvalidAuthToken",
            "detail": f"Invalid Auth Token: {token}"}]}}}
        self.use_cf_world(world)
        run = self.traced("cf", "push", "--generate-bash-completion")
        self.assertEqual((run.stderr, run.status), ("", 0))
        text = self.trace_text()
        self.assertIn(f"Invalid Auth Token: {HIDDEN}", text)
        self.assertNotIn(token.rsplit(".", 1)[1], text)


class UaaSecretsTest(UaaScimTestCase):
    """What the UAA exchanges carry: a proxy's password with characters a URL
    does not allow raw, and the token a server echoes in a header or a body."""

    def setUp(self):
        super().setUp()
        self.trace = self.tmp / "trace.log"

    def traced(self, *args, env=None):
        self.trace.unlink(missing_ok=True)
        return self.zorvit(*args, env={"ZORVIT_TRACE": str(self.trace), **(env or {})})

    def test_a_proxys_password_is_hidden_whatever_it_holds(self):
        # The UAA's name is not a loopback one, so the proxy is used; nothing
        # listens there, so each run fails and says why.
        self.write_targets([self.target(url="https://uaa.example.invalid")])
        for password in ("pr0xy#secret", "pr0xy/secret", "pr0xy?secret", "pr0xy@secret",
                         "pr0xy:sec%40ret"):
            with self.subTest(password):
                proxy = f"http://proxyuser:{password}@127.0.0.1:9"
                run = self.traced("uaa", "users", env={"HTTPS_PROXY": proxy})
                self.assertEqual(run.status, 1)
                self.assertTrue(run.stdout.startswith("FAILED\n"), run.stdout)
                text = self.trace.read_text()
                self.assertIn(f"\nproxy: http://{HIDDEN}@127.0.0.1:9\n", text)
                for shown in (text, run.stdout, run.stderr):
                    # Nor the part after a character that could end a URL's user information.
                    for part in (password, "secret", "sec%40ret", "proxyuser"):
                        self.assertNotIn(part, shown)

    def test_a_token_echoed_in_a_header_or_a_body_is_hidden(self):
        location = (f"https://app.example.com/cb?access_token={self.token}"
                    f"#id_token={self.token}&state=s1")
        self.server.inject("/Users", status=401, content_type="text/plain",
                           body=f"token {self.token} is not accepted here",
                           headers=[("Location", location)])
        run = self.traced("uaa", "users")
        self.assertEqual(run.status, 1)
        text = self.trace.read_text()
        self.assertIn("response status: 401\n", text)
        self.assertIn("  Location: https://app.example.com/cb?access_token="
                      f"{HIDDEN}#id_token={HIDDEN}&state=s1\n", text)
        self.assertIn(f"token {HIDDEN} is not accepted here", text)
        self.assertNotIn(self.token, text)
        self.assertNotIn(self.token.rsplit(".", 1)[1], text)

    def test_a_token_quoted_in_a_refusal_is_hidden_in_the_failure(self):
        self.server.inject("/Users", status=401,
                           body={"error": "invalid_token",
                                 "error_description": f"Invalid access token: {self.token}"})
        run = self.traced("uaa", "users")
        self.assertEqual((run.stdout, run.status), (
            f"FAILED\nInvalid status response: 401. Invalid access token: {HIDDEN}\n", 1))
        for shown in (self.trace.read_text(), run.stderr):
            self.assertNotIn(self.token.rsplit(".", 1)[1], shown)

    def test_a_secret_sent_in_a_body_is_hidden_in_an_answer_that_quotes_it(self):
        self.server.inject("/Users", method="POST", status=400,
                           body={"error": "invalid_password",
                                 "error_description": "'created-pa55word' is too common"})
        run = self.traced("uaa", "user", "create", "dave", "-p", "created-pa55word")
        self.assertEqual(run.status, 1)
        text = self.trace.read_text()
        self.assertIn(f"'{HIDDEN}' is too common", text)
        self.assertNotIn("created-pa55word", text)


class WhereTheTraceGoesTest(TracedTestCase):

    def cf_apps(self, setting: str, **kwargs):
        return self.zorvit("cf", "apps", env={"ZORVIT_TRACE": setting, "FAKE_CF_EXIT": "0"},
                           **kwargs)

    def test_each_value_means_standard_error_off_or_a_file(self):
        cases = [
            ("true", "stderr"), ("TRUE", "stderr"), ("1", "stderr"), ("yes", "stderr"),
            ("Yes", "stderr"), ("on", "stderr"), ("ON", "stderr"), (" true ", "stderr"),
            ("\tyes\n", "stderr"),
            ("false", "off"), ("FALSE", "off"), ("0", "off"), ("no", "off"), ("Off", "off"),
            ("", "off"), ("  ", "off"), (" off ", "off"),
            # Anything else names a file, blanks around it ignored.
            ("t", "t"), ("f", "f"), ("enabled", "enabled"), (" named.log ", "named.log"),
        ]
        self.cf_apps("")  # the fake cf's log is there before the first case
        for setting, where in cases:
            with self.subTest(setting=setting):
                before = sorted(p.name for p in self.tmp.iterdir())
                run = self.cf_apps(setting)
                self.assertEqual((run.stdout, run.status), ("", 0))
                after = sorted(p.name for p in self.tmp.iterdir())
                if where == "stderr":
                    self.assertEqual([t for t, _ in entries(run.stderr)], ["cf apps"])
                    self.assertEqual(after, before)
                elif where == "off":
                    self.assertEqual(run.stderr, "")
                    self.assertEqual(after, before)
                else:
                    self.assertEqual(run.stderr, "")
                    self.assertEqual(sorted(set(after) - set(before)), [where])
                    self.assertEqual([t for t, _ in entries((self.tmp / where).read_text())],
                                     ["cf apps"])
                    (self.tmp / where).unlink()

    def test_a_completion_never_traces_to_its_standard_error(self):
        errors = self.tmp / "errors.log"
        env = dict(self.env, ZORVIT_NO_CACHE="true")
        words = [BINARY, "service-info", "--generate-bash-completion"]
        for setting in ("true", "YES", "/dev/stderr", "/dev/fd/2", str(errors),
                        str(self.tmp / "." / "errors.log")):
            with self.subTest(setting=setting):
                errors.unlink(missing_ok=True)
                with open(errors, "w") as stderr:
                    os.chmod(errors, 0o600)
                    result = subprocess.run(words, env=dict(env, ZORVIT_TRACE=setting),
                                            cwd=self.tmp, stdout=subprocess.PIPE, stderr=stderr,
                                            stdin=subprocess.DEVNULL, timeout=60)
                self.assertEqual((result.stdout.decode(), result.returncode),
                                 ("uaa-one\nuaa-two\nasset-one\n", 0))
                self.assertEqual(errors.read_text(), "")
        # The same file takes the trace when it is not standard error.
        result = subprocess.run(words, env=dict(env, ZORVIT_TRACE=str(errors)), cwd=self.tmp,
                                capture_output=True, stdin=subprocess.DEVNULL, timeout=60)
        self.assertEqual((result.stderr, result.returncode), (b"", 0))
        self.assertTrue(entries(errors.read_text()))

    def test_only_a_file_of_the_users_own_that_no_one_else_may_read_takes_the_trace(self):
        target = self.tmp / "target.log"
        target.write_text("")
        target.chmod(0o600)
        link = self.tmp / "link.log"
        link.symlink_to(target)
        shared = self.tmp / "shared.log"
        shared.write_text("")
        shared.chmod(0o640)
        open_to_all = self.tmp / "open.log"
        open_to_all.write_text("")
        open_to_all.chmod(0o606)
        cases = [
            (link, "it is a symbolic link"),
            (shared, "its group or others have access to it (chmod 600 it)"),
            (open_to_all, "its group or others have access to it (chmod 600 it)"),
        ]
        for path, reason in cases:
            with self.subTest(path.name):
                # Several entries, one warning.
                run = self.zorvit("service-info", "asset-one",
                                  env={"ZORVIT_TRACE": str(path)})
                self.assertEqual(run.status, 0, run.stdout)
                self.assertGreater(len(self.cf_args()), 1)
                self.assertEqual(run.stderr, f"Cannot write the trace to {path}: {reason}\n")
                self.assertEqual(path.resolve().read_text(), "")
                # A completion says nothing.
                run = self.zorvit("service-info", "--generate-bash-completion",
                                  env={"ZORVIT_TRACE": str(path), "ZORVIT_NO_CACHE": "true"})
                self.assertEqual((run.stderr, run.status), ("", 0))
                self.assertEqual(path.resolve().read_text(), "")
        self.assertTrue(link.is_symlink())

    def test_a_file_of_another_user_is_refused(self):
        foreign = self.tmp / "foreign.log"
        foreign.write_text("")
        foreign.chmod(0o600)
        try:
            os.chown(foreign, os.geteuid() + 1, -1)
        except PermissionError:
            self.skipTest("only a privileged user can give a file away")
        run = self.cf_apps(str(foreign))
        self.assertEqual(run.stderr,
                         f"Cannot write the trace to {foreign}: it belongs to another user\n")
        self.assertEqual(foreign.read_text(), "")


if __name__ == "__main__":
    unittest.main()
