"""Shared fixture of the end-to-end tests of the uaa client and user commands:
a fake UAA over TLS, the fake cf's platform with the zorvit-uaa instance
"uaa-one", and a uaac.json whose current target is that UAA, logged in as
its admin client. Every run is checked for the access token and the secrets
the test names: none may be shown in full. Answers on a pseudo-terminal are
typed once the prompt shows."""
import json

import harness
import uaa_server

ADMIN_SCOPES = ["clients.read", "clients.write", "scim.read", "scim.write"]
# Those of a log-in as the UAA's own admin client, which secret changes need.
SECRET_ADMIN_SCOPES = ADMIN_SCOPES + ["clients.secret", "uaa.admin"]
NO_TARGET = "No UAA target set. Login to a UAA using the 'zorvit uaa login' command"
NO_CONTEXT = "No UAA context set. Login to a UAA using the 'zorvit uaa login' command"


def indented(value) -> str:
    """`value` as the commands print records: JSON indented by one space (for
    ASCII texts without "<", ">" and "&", which the commands escape), then a
    line feed."""
    return json.dumps(value, indent=1) + "\n"


class UaaScimTestCase(harness.ZorvitTestCase):
    # Texts that no output may hold, besides the access token.
    secrets = ()

    def setUp(self):
        super().setUp()
        self.server = uaa_server.FakeUaa().start()
        self.addCleanup(self.server.stop)
        self.server.add_client("admin", "adminsecret", authorities=ADMIN_SCOPES)
        world = self.use_cf_world(harness.sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        self.instance_guid = next(i["guid"] for i in world["service_instances"]
                                  if i["name"] == "uaa-one")
        # As `uaa login` stores it.
        self.instance_url = f"/v3/service_instances/{self.instance_guid}"
        self.token = self.server.issue_token("admin", scopes=ADMIN_SCOPES)
        self.write_targets()

    # --- checks shared by the command families -----------------------------------

    def assert_usage_errors(self, cases):
        """Each (family, words) run ends with "Incorrect Usage" and the
        subcommand's help, and nothing reaches the UAA or cf."""
        for family, words in cases:
            with self.subTest(words=words):
                help_text = self.zorvit("uaa", family, words[0], "--help").stdout
                run = self.zorvit("uaa", family, *words)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("Incorrect Usage\n\n" + help_text, "Incorrect Usage\n", 1))
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.cf_args(), [])

    def assert_need_a_current_context(self, commands):
        """Without uaac.json, and with a target but no current context, each
        command fails with the log-in hint and sends nothing."""
        context = {"admin": {"client_id": "admin", "access_token": "t", "current": False}}
        for targets, message in ((None, NO_TARGET), ([self.target(contexts=context)], NO_CONTEXT)):
            with self.subTest(message=message):
                if targets is None:
                    (self.home / ".zorvit" / "uaac.json").unlink()
                else:
                    self.write_targets(targets)
                for words in commands:
                    run = self.zorvit("uaa", *words)
                    self.assertEqual((run.stdout, run.stderr, run.status),
                                     (f"FAILED\n{message}\n", "", 1), words)
        self.assertEqual(self.server.requests, [])

    # --- uaac.json --------------------------------------------------------------

    def write_targets(self, targets=None):
        """Writes uaac.json: by default one current target, the fake UAA
        trusted through its CA file, with the admin client's context current."""
        if targets is None:
            targets = [self.target()]
        directory = self.home / ".zorvit"
        directory.mkdir(mode=0o700, exist_ok=True)
        path = directory / "uaac.json"
        path.write_text(json.dumps(targets, indent=2))
        path.chmod(0o600)

    def target(self, **fields) -> dict:
        target = {"url": self.server.url, "cf_url": self.instance_url,
                  "ca_cert": self.server.ca_file, "current": True,
                  "contexts": {"admin": {"jti": "jti-1", "client_id": "admin",
                                         "access_token": self.token, "token_type": "bearer",
                                         "scope": ADMIN_SCOPES, "current": True}}}
        target.update(fields)
        return target

    # --- Runs ---------------------------------------------------------------------

    def zorvit(self, *args, **kwargs):
        run = super().zorvit(*args, **kwargs)
        self.assert_nothing_secret(run.stdout + run.stderr)
        self.assert_no_secret_on_cf_command_lines()
        return run

    def zorvit_pty(self, *args, answers=(), **kwargs):
        """On a pseudo-terminal, each answer typed once a prompt ("> ") shows."""
        run = super().zorvit_pty(*args, answers=answers, prompt="> ", **kwargs)
        self.assert_nothing_secret(run.stdout)
        self.assert_no_secret_on_cf_command_lines()
        return run

    def point_uaa_one_at_the_fake(self):
        """uaa-one's credentials name the fake UAA, so that `uaa login` reaches it."""
        world = harness.sample_cf_world()
        for instance in world["service_instances"]:
            if instance["name"] == "uaa-one":
                instance["credentials"]["uri"] = self.server.url
        self.use_cf_world(world)

    def assert_no_secret_on_cf_command_lines(self):
        command_lines = json.dumps(self.cf_args())
        for secret in (self.token, *self.secrets):
            self.assertNotIn(secret, command_lines)

    def assert_nothing_secret(self, output: str):
        for secret in (self.token, *self.secrets):
            self.assertNotIn(secret, output)
        # Nor a good part of the token (its signature).
        self.assertNotIn(self.token.rsplit(".", 1)[1], output)

    # --- What the fake UAA received -------------------------------------------------

    def scim_requests(self):
        """(method, path, query) of every request, in order."""
        return [(r.method, r.path, r.query) for r in self.server.requests]

    def assert_bearer_token_sent(self):
        for request in self.server.requests:
            self.assertEqual(request.header("Authorization"), "bearer " + self.token)
