"""`zorvit uaa token --verify`: the current token's signature checked with
the public key its header names among those the target lists at
/token_keys, and its issuer with the target's token endpoint. Against the
fake UAA, which signs with real RSA keys, and with a token and keys made by
oauth2-mock-server, an OAuth2 server from npm that nobody on the project
wrote."""
import base64
import fcntl
import hashlib
import hmac
import json
import shutil
import subprocess
import unittest
import urllib.parse
import urllib.request

import harness
import signing_keys
from test_uaa_token import table, utc
from uaa_scim_fixture import ADMIN_SCOPES, UaaScimTestCase

PEERS = harness.HERE / ".peers"
MOCK_SERVER = "oauth2-mock-server@8"

# Starts oauth2-mock-server on a free port with a new RS256 key and prints
# its URL. Its tokens carry the claims a UAA writes for a client log-in, the
# issuer (argv[1]) among them, and expire as the fake UAA's tests choose; it
# ends when its standard input closes.
MOCK_SERVER_SCRIPT = """
import { OAuth2Server } from 'oauth2-mock-server';
const issuer = process.argv[1];
const server = new OAuth2Server();
await server.issuer.keys.generate('RS256');
server.service.on('beforeTokenSigning', (token) => {
  token.payload.iss = issuer;
  token.payload.client_id = 'admin';
  token.payload.scope = ['clients.read'];  // a UAA writes its scopes as a list
  token.payload.exp = token.payload.iat + 43170;
});
await server.start(0, '127.0.0.1');
console.log(JSON.stringify({ url: server.issuer.url }));
process.stdin.on('end', () => server.stop().then(() => process.exit(0)));
process.stdin.resume();
"""


def b64url(data: bytes) -> str:
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode()


def segment(token: str, index: int) -> dict:
    """The JSON of one segment of `token` (0 the header, 1 the claims)."""
    text = token.split(".")[index]
    return json.loads(base64.urlsafe_b64decode(text + "=" * (-len(text) % 4)))


def claims_of(token: str) -> dict:
    return segment(token, 1)


class VerifyTestCase(UaaScimTestCase):

    def verify(self, token: str) -> harness.Run:
        """`uaa token --verify` with `token` as the current admin context's."""
        self.token = token
        self.write_targets()
        self.server.clear()
        return self.zorvit("uaa", "token", "--verify")

    def description(self, token: str, signature=None) -> str:
        """What `uaa token` shows of the admin context's `token` (which expires
        in 11h 59m), with a Signature row when given."""
        claims = claims_of(token)
        rows = [("Target:", "uaa-one"), ("URL:", self.server.url), ("Client:", "admin"),
                ("Scopes:", ", ".join(claims["scope"])), ("Issued at:", utc(claims["iat"])),
                ("Expires at:", f"{utc(claims['exp'])} (in 11h 59m)"),
                ("Issuer:", claims["iss"])]
        return table(rows + ([("Signature:", signature)] if signature else []))

    def assert_keys_read_once_without_credentials(self):
        [request] = self.server.requests
        self.assertEqual((request.method, request.path, request.header("Authorization")),
                         ("GET", "/token_keys", None))


class FakeUaaTokenTest(VerifyTestCase):

    def test_a_token_the_target_signed_verifies_with_the_key_it_names(self):
        # The fake lists an older key before the one that signs.
        token = self.server.issue_token("admin", scopes=ADMIN_SCOPES, lifetime=43170)
        run = self.verify(token)
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (self.description(token, "verified with key key-1"), "", 0))
        self.assert_keys_read_once_without_credentials()

    def test_what_does_not_match_fails_with_its_own_message(self):
        token = self.server.issue_token("admin", scopes=ADMIN_SCOPES, lifetime=43170)
        header, payload, signature = token.split(".")
        more = dict(claims_of(token), scope=ADMIN_SCOPES + ["uaa.admin"])
        changed = ".".join((header, b64url(json.dumps(more).encode()), signature))
        unknown = self.server.sign(claims_of(token), key=signing_keys.shared_key("key-9"))
        elsewhere = "https://uaa.elsewhere.example.com/oauth/token"
        other_issuer = self.server.issue_token("admin", scopes=ADMIN_SCOPES, lifetime=43170,
                                               iss=elsewhere)
        # As a UAA without keys of its own signs: with its shared legacy key.
        legacy_header = b64url(b'{"alg":"HS256","kid":"legacy-token-key","typ":"JWT"}')
        legacy_input = legacy_header + "." + payload
        legacy = legacy_input + "." + b64url(
            hmac.new(b"tokenkey", legacy_input.encode(), hashlib.sha256).digest())
        for name, bad, reason in (
                ("a changed payload", changed,
                 "bad signature: the token does not match key key-1"),
                ("an unknown kid", unknown, 'no key with kid "key-9" among "key-0", "key-1"'),
                ("another issuer", other_issuer,
                 f'the token is from another issuer: "{elsewhere}", '
                 f'not the target\'s "{self.server.url}/oauth/token"'),
                ("a shared key", legacy,
                 "the token is signed with a shared key (HS256), which cannot be checked "
                 "without its secret")):
            with self.subTest(name):
                run = self.verify(bad)
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    self.description(bad) + f"FAILED\nToken not verified: {reason}\n", "", 1))
                self.assert_keys_read_once_without_credentials()

    def test_keys_that_cannot_be_read_fail_naming_where_they_were_asked_for(self):
        token = self.server.issue_token("admin", scopes=ADMIN_SCOPES, lifetime=43170)
        for status, body, reason in (
                (404, {"error": "not_found"}, "Invalid status response: 404"),
                (200, "<html>sign in</html>", "the answer is not a key set")):
            with self.subTest(reason):
                self.token = token
                self.write_targets()
                self.server.clear()
                self.server.inject("/token_keys", status=status, body=body)
                run = self.zorvit("uaa", "token", "--verify")
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    self.description(token) + "FAILED\nToken not verified: the keys at "
                    f"{self.server.url}/token_keys cannot be read: {reason}\n", "", 1))

    def test_libcrypto_is_opened_only_to_verify(self):
        self.token = self.server.issue_token("admin", scopes=ADMIN_SCOPES)
        self.write_targets()
        for args, opened in ((("uaa", "token"), False),
                             (("uaa", "token", "--generate-bash-completion"), False),
                             (("uaa", "token", "--verify"), True)):
            with self.subTest(args=args):
                self.assertEqual("libcrypto.so" in self.libraries_opened(*args), opened)

    def libraries_opened(self, *args: str) -> str:
        """What the dynamic loader says it opens in zorvit's own process
        (LD_DEBUG=libs): the first line's process, not a child's."""
        run = harness.ZorvitTestCase.zorvit(self, *args, env={"LD_DEBUG": "libs"})
        lines = run.stderr.splitlines()
        pid = lines[0].split(":")[0].strip()
        return "\n".join(line for line in lines if line.split(":")[0].strip() == pid)

    def test_raw_and_verify_together_are_refused(self):
        help_text = self.zorvit("uaa", "token", "--help").stdout
        run = self.zorvit("uaa", "token", "--raw", "--verify")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Incorrect Usage\n\n" + help_text, "Incorrect Usage\n", 1))
        self.assertEqual(self.server.requests, [])


def install_mock_server():
    """oauth2-mock-server in PEERS (installed with npm the first time, one
    installer at a time); False when it is missing and npm is too."""
    if (PEERS / "node_modules" / "oauth2-mock-server").is_dir():
        return True
    if shutil.which("npm") is None:
        return False
    PEERS.mkdir(exist_ok=True)
    with open(PEERS / ".install-lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not (PEERS / "node_modules" / "oauth2-mock-server").is_dir():
            subprocess.run(["npm", "install", "--prefix", str(PEERS), "--no-audit", "--no-fund",
                            "--silent", MOCK_SERVER], check=True, timeout=600)
    return True


class MockServerTokenTest(VerifyTestCase):
    """A token and the key set it is checked with, both from oauth2-mock-server
    (its /token and /jwks over plain HTTP); the fake UAA hands that key set
    out as its /token_keys."""

    def setUp(self):
        super().setUp()
        if not install_mock_server() or shutil.which("node") is None:
            self.skipTest("npm is missing: oauth2-mock-server cannot be installed")
        mock = subprocess.Popen(
            ["node", "--input-type=module", "-e", MOCK_SERVER_SCRIPT,
             f"{self.server.url}/oauth/token"],
            cwd=PEERS, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(mock.stdout.close)
        self.addCleanup(mock.wait, timeout=30)
        self.addCleanup(mock.stdin.close)
        self.mock_url = json.loads(mock.stdout.readline())["url"]
        form = urllib.parse.urlencode({"grant_type": "client_credentials",
                                       "client_id": "admin"}).encode()
        with urllib.request.urlopen(self.mock_url + "/token", data=form) as answer:
            self.mock_token = json.load(answer)["access_token"]
        with urllib.request.urlopen(self.mock_url + "/jwks") as answer:
            self.mock_keys = json.load(answer)
        self.mock_kid = segment(self.mock_token, 0)["kid"]

    def test_its_token_verifies_with_its_key_set(self):
        self.token = self.mock_token
        self.write_targets()
        self.server.clear()
        self.server.inject("/token_keys", body=self.mock_keys)
        run = self.zorvit("uaa", "token", "--verify")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            self.description(self.mock_token, f"verified with key {self.mock_kid}"), "", 0))
        self.assert_keys_read_once_without_credentials()

    def test_its_token_names_a_key_the_fake_uaa_does_not_list(self):
        run = self.verify(self.mock_token)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            self.description(self.mock_token) + "FAILED\nToken not verified: no key with kid "
            f'"{self.mock_kid}" among "key-0", "key-1"\n', "", 1))


if __name__ == "__main__":
    unittest.main()
