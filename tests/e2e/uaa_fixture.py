"""Shared pieces of the end-to-end tests of the `uaa` commands: fake UAA
servers over TLS that the fake Cloud Foundry world's zorvit-uaa instances
point at, the targets file in HOME, and the text a terminal shows without
its colours.

    class MyTest(uaa_fixture.UaaTestCase):
        def test_x(self):
            self.login("uaa-one", "admin", "-s", "adminsecret")
            self.assertEqual(self.targets()[0]["url"], self.uaa.url)
"""
import base64
import json
import pathlib
import re
from typing import Optional

from harness import Run, ZorvitTestCase, sample_cf_world
import uaa_server

COLOUR = re.compile(r"\x1b\[[0-9;]*[mK]")
# How a question ends on a terminal, colour aside: ">" and a space.
PROMPT_MARK = "> "

ADMIN_SECRET = "adminsecret"
APP_SECRET = "appsecret"
BOB_PASSWORD = "bobpassword"


def plain(text: str) -> str:
    """`text` without colour sequences."""
    return COLOUR.sub("", text)


def jwt(claims: dict) -> str:
    """An unsigned-looking JWT carrying `claims`: the fixed header, the claims
    in base64url without padding, and a fixed signature."""
    body = base64.urlsafe_b64encode(json.dumps(claims, separators=(",", ":")).encode())
    return "eyJhbGciOiJIUzI1NiJ9." + body.rstrip(b"=").decode() + ".c2lnbmF0dXJl"


def start_uaa(test) -> uaa_server.FakeUaa:
    """A fake UAA server for the test's lifetime, with the client `admin`
    (client credentials, secret ADMIN_SECRET), the client `app` (password
    grant, secret APP_SECRET) and the user bob (password BOB_PASSWORD)."""
    server = uaa_server.FakeUaa().start()
    test.addCleanup(server.stop)
    server.add_client("admin", ADMIN_SECRET, authorized_grant_types=["client_credentials"],
                      authorities=["clients.read", "clients.write", "scim.read", "scim.write"])
    server.add_client("app", APP_SECRET, authorized_grant_types=["password"],
                      scope=["openid", "scim.me"])
    server.add_user("bob", BOB_PASSWORD)
    return server


class UaaTestCase(ZorvitTestCase):
    """The sample world targeted at org1/dev, with its zorvit-uaa instance
    uaa-one pointing at the fake UAA `self.uaa` (and uaa-two at a second
    server, started on demand by `second_uaa`)."""

    def setUp(self):
        super().setUp()
        self.uaa = start_uaa(self)
        self._second = None
        self.world = sample_cf_world()
        self.point_instance("uaa-one", self.uaa.url)
        self.write_cf_config(org="org1", space="dev")

    def point_instance(self, name: str, uri: Optional[str]):
        """Sets the "uri" of the instance's credentials (none removes it) and
        makes the world current."""
        for instance in self.world["service_instances"]:
            if instance["name"] == name:
                credentials = dict(instance.get("credentials") or {})
                credentials.pop("uri", None)
                if uri is not None:
                    credentials["uri"] = uri
                instance["credentials"] = credentials
        self.world = self.use_cf_world(self.world)

    def second_uaa(self) -> uaa_server.FakeUaa:
        """A second fake UAA, behind uaa-two."""
        if self._second is None:
            self._second = start_uaa(self)
            self.point_instance("uaa-two", self._second.url)
        return self._second

    def instance_url(self, name: str) -> str:
        """The Cloud Controller path a log-in stores as the "cf_url" of a
        target on this service instance of the world."""
        guid = next(i["guid"] for i in self.world["service_instances"] if i["name"] == name)
        return f"/v3/service_instances/{guid}"

    # --- The targets file -------------------------------------------------------

    @property
    def targets_file(self) -> pathlib.Path:
        return self.home / ".zorvit" / "uaac.json"

    def targets(self) -> list:
        """The decoded targets file; [] when there is none."""
        if not self.targets_file.exists():
            return []
        return json.loads(self.targets_file.read_text())

    def write_targets(self, targets: list):
        """Writes the targets file as the binary writes it."""
        self.targets_file.parent.mkdir(mode=0o700, parents=True, exist_ok=True)
        text = json.dumps(targets, indent=2).replace("<", "\\u003c").replace(
            ">", "\\u003e").replace("&", "\\u0026")
        self.targets_file.write_text(text)

    def access_tokens(self) -> list:
        """Every access and refresh token the targets file holds."""
        found = []
        for target in self.targets():
            for context in target.get("contexts", {}).values():
                found += [context[key] for key in ("access_token", "refresh_token")
                          if context.get(key)]
        return found

    # --- Running the commands --------------------------------------------------

    def zorvit_prompted(self, *args: str, answers=()) -> Run:
        """`zorvit_pty` that types each answer only once its question is shown."""
        return self.zorvit_pty(*args, answers=answers, prompt="> ")

    def login(self, *args: str, ca: bool = True):
        """`zorvit uaa login ARGS` with pipes, trusting the fake UAA's CA."""
        options = ["--ca-cert", self.uaa.ca_file] if ca else []
        return self.zorvit("uaa", "login", *args, *options)
