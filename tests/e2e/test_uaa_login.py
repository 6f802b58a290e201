"""`zorvit uaa login`, `uaa target` and `uaa targets` against the fake cf
world and fake UAA servers over TLS: the life of a user of the targets,
the targets file byte for byte, trust settings, secrets kept off the
screen, and how every uaa command finds its target's service instance."""
import json
import os
import shutil
import stat
import time
import unittest

import uaa_fixture
from test_cf_command import API, USER, h
from uaa_fixture import ADMIN_SECRET, APP_SECRET, BOB_PASSWORD, plain
from uaa_scim_fixture import UaaScimTestCase


def no_context_shown(name: str, url: str) -> str:
    """What `PrintCurrent` shows for a current target without a context."""
    return f"No context set\n{' ' * 10}\nTarget:   {name}\nURL:      {url}\n"


def current_table(name: str, url: str, client: str, token: str, user: str = "") -> str:
    """What `PrintCurrent` shows for a target and context (without colour)."""
    rows = [("Target:", name), ("URL:", url)]
    if user:
        rows.append(("User:", user))
    rows += [("Client:", client), ("Access Token:", "..." + token[-8:])]
    width = max(len(label) for label, _ in rows)
    lines = [" " * (width + 3)] + [label.ljust(width) + "   " + value for label, value in rows]
    return "\n".join(lines) + "\n"


class LifeOfAUserTest(uaa_fixture.UaaTestCase):
    def context_token(self, key: str) -> str:
        return self.targets()[0]["contexts"][key]["access_token"]

    def test_login_list_select_and_lose_the_targets(self):
        url = self.uaa.url
        run = self.zorvit("uaa", "targets")
        self.assertEqual((run.stdout, run.stderr, run.status), ("No UAA targets\n", "", 0))

        # Client credentials, the secret by flag.
        run = self.login("uaa-one", "admin", "-s", ADMIN_SECRET)
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        admin_token = self.context_token("admin")
        self.assertEqual(run.stdout, current_table("uaa-one", url, "admin", admin_token))

        # Password grant on a terminal: the client secret first, then the password.
        run = self.zorvit_prompted("uaa", "login", "uaa-one", "app", "bob",
                              "--ca-cert", self.uaa.ca_file, answers=[APP_SECRET, BOB_PASSWORD])
        self.assertEqual(run.status, 0, run.stdout)
        bob_token = self.context_token("bob")
        self.assertEqual(plain(run.stdout),
                         "\nClient Secret> \n\nUser Password> \n" +
                         current_table("uaa-one", url, "app", bob_token, user="bob"))
        grant = self.uaa.requests_to("/oauth/token")[-1].form()
        self.assertEqual(grant, [("grant_type", "password"), ("password", BOB_PASSWORD),
                                 ("username", "bob")])

        run = self.zorvit("uaa", "targets")
        self.assertEqual((run.stdout, run.status),
                         ("ID       Target    Context\n"
                          "1        uaa-one   Client: admin\n"
                          "2    *   uaa-one   User: bob, Client: app\n", 0))

        run = self.zorvit("uaa", "target", "1")
        self.assertEqual((run.stdout, run.status),
                         (current_table("uaa-one", url, "admin", admin_token), 0))
        run = self.zorvit("uaa", "targets")
        self.assertIn("1    *   uaa-one   Client: admin\n", run.stdout)

        run = self.zorvit("uaa", "target", "abc")
        self.assertEqual((run.stdout, run.stderr, run.status), ("FAILED\nInvalid ID.\n", "", 1))
        # Nothing changed.
        self.assertEqual(self.zorvit("uaa", "target").stdout,
                         current_table("uaa-one", url, "admin", admin_token))
        self.assertEqual(self.zorvit("uaa", "target", "0").stdout,
                         current_table("uaa-one", url, "admin", admin_token))

        run = self.zorvit("uaa", "target", "99")
        self.assertEqual((run.stdout, run.status), ("No UAA target set\n", 0))
        self.assertEqual(self.zorvit("uaa", "target").stdout, "No UAA target set\n")
        # Without a current row the marker column has no width.
        self.assertEqual(self.zorvit("uaa", "targets").stdout,
                         "ID      Target    Context\n"
                         "1       uaa-one   Client: admin\n"
                         "2       uaa-one   User: bob, Client: app\n")

    def test_the_client_secret_by_prompt(self):
        run = self.zorvit_prompted("uaa", "login", "uaa-one", "admin", "--ca-cert", self.uaa.ca_file,
                              answers=[ADMIN_SECRET])
        self.assertEqual(run.status, 0, run.stdout)
        self.assertEqual(plain(run.stdout), "\nClient Secret> \n" + current_table(
            "uaa-one", self.uaa.url, "admin", self.context_token("admin")))
        # The prompt mark is coloured on a terminal, the token is not.
        self.assertIn("Client Secret\x1b[36;1m>\x1b[0m ", run.stdout)
        self.assertIn("   ..." + self.context_token("admin")[-8:] + "\n", run.stdout)

    def test_flags_spare_both_prompts(self):
        run = self.zorvit_prompted("uaa", "login", "uaa-one", "app", "bob", "-s", APP_SECRET,
                              "-p", BOB_PASSWORD, "--ca-cert", self.uaa.ca_file)
        self.assertEqual(run.status, 0, run.stdout)
        self.assertNotIn("Secret>", plain(run.stdout))
        self.assertNotIn("Password>", plain(run.stdout))

    def test_two_targets_in_login_order(self):
        second = self.second_uaa()
        self.assertEqual(self.login("uaa-two", "admin", "-s", ADMIN_SECRET).status, 0)
        self.assertEqual(self.login("uaa-one", "admin", "-s", ADMIN_SECRET).status, 0)
        run = self.zorvit("uaa", "targets")
        self.assertEqual(run.stdout,
                         "ID       Target    Context\n"
                         "1        uaa-two   Client: admin\n"
                         "2    *   uaa-one   Client: admin\n")
        self.assertEqual([t["url"] for t in self.targets()], [second.url, self.uaa.url])
        run = self.zorvit("uaa", "target", "1")
        self.assertTrue(run.stdout.startswith(" " * 16 + "\nTarget:         uaa-two\n"),
                        run.stdout)

    def test_a_target_whose_instance_is_gone(self):
        self.second_uaa()
        self.assertEqual(self.login("uaa-one", "admin", "-s", ADMIN_SECRET).status, 0)
        self.assertEqual(self.login("uaa-two", "admin", "-s", ADMIN_SECRET).status, 0)
        self.world["service_instances"] = [i for i in self.world["service_instances"]
                                           if i["name"] != "uaa-one"]
        self.use_cf_world(self.world)
        # Within the service instances' time-out the lists the log-ins read still answer.
        calls = len(self.cf_args())
        run = self.zorvit("uaa", "targets")
        self.assertEqual(run.stdout,
                         "ID       Target    Context\n"
                         "1        uaa-one   Client: admin\n"
                         "2    *   uaa-two   Client: admin\n")
        self.assertEqual(len(self.cf_args()), calls)

        self.assertEqual(self.zorvit("cache", "clear").status, 0)
        run = self.zorvit("uaa", "targets")
        self.assertEqual(run.stdout,
                         "Failed to fetch one or more target UAA's info\n"
                         "ID       Target    Context\n"
                         "2    *   uaa-two   Client: admin\n")
        run = self.zorvit("uaa", "target", "1")
        self.assertEqual(run.stdout.splitlines()[:3],
                         ["Failed to fetch target UAA's info", " " * 16, "Target:" + " " * 9])


class TargetsFileTest(uaa_fixture.UaaTestCase):
    def test_the_file_for_a_known_token(self):
        token = uaa_fixture.jwt({"jti": "jti-1", "user_id": "uid-1", "user_name": "bob",
                                 "client_id": "app", "scope": ["openid", "a<b>&c"]})
        self.uaa.inject("/oauth/token", body={"access_token": token, "token_type": "bearer",
                                              "refresh_token": "refresh-1", "expires_in": 600})
        run = self.login("uaa-one", "app", "bob", "-s", APP_SECRET, "-p", BOB_PASSWORD)
        self.assertEqual(run.status, 0, run.stdout)
        self.assertEqual(
            self.targets_file.read_text(),
            '[\n'
            '  {\n'
            f'    "url": "{self.uaa.url}",\n'
            f'    "cf_url": "{self.instance_url("uaa-one")}",\n'
            f'    "ca_cert": "{self.uaa.ca_file}",\n'
            '    "current": true,\n'
            '    "contexts": {\n'
            '      "bob": {\n'
            '        "jti": "jti-1",\n'
            '        "user_id": "uid-1",\n'
            '        "user_name": "bob",\n'
            '        "client_id": "app",\n'
            f'        "access_token": "{token}",\n'
            '        "refresh_token": "refresh-1",\n'
            '        "token_type": "bearer",\n'
            '        "scope": [\n'
            '          "openid",\n'
            '          "a\\u003cb\\u003e\\u0026c"\n'
            '        ],\n'
            '        "current": true\n'
            '      }\n'
            '    }\n'
            '  }\n'
            ']')
        self.assertEqual(stat.S_IMODE(self.targets_file.stat().st_mode), 0o600)
        # No temporary file is left beside it.
        self.assertEqual([name for name in os.listdir(self.targets_file.parent)
                          if name.startswith(".")], [])

    def test_a_wider_file_becomes_owner_only(self):
        self.write_targets([])
        self.targets_file.chmod(0o644)
        self.assertEqual(self.login("uaa-one", "admin", "-s", ADMIN_SECRET).status, 0)
        self.assertEqual(stat.S_IMODE(self.targets_file.stat().st_mode), 0o600)

    def test_an_undecodable_file_is_kept_until_the_next_change(self):
        self.targets_file.parent.mkdir(mode=0o700)
        self.targets_file.write_text("[{not json")
        run = self.zorvit("uaa", "targets")
        self.assertEqual((run.stdout, run.status), ("No UAA targets\n", 0))
        self.assertEqual(self.targets_file.read_text(), "[{not json")
        self.assertEqual(self.zorvit("uaa", "target", "1").stdout, "No UAA target set\n")
        self.assertEqual(self.targets_file.read_text(), "[]")

    def test_a_token_that_does_not_decode_still_makes_the_target_current(self):
        self.uaa.inject("/oauth/token", body={"access_token": "opaque", "token_type": "bearer"})
        run = self.login("uaa-one", "admin", "-s", ADMIN_SECRET)
        self.assertEqual((run.stdout, run.status), (no_context_shown("uaa-one", self.uaa.url), 0))
        self.assertEqual(self.targets(), [{"url": self.uaa.url,
                                           "cf_url": self.instance_url("uaa-one"),
                                           "ca_cert": self.uaa.ca_file, "current": True}])

    def test_without_a_home_nothing_is_read_or_written(self):
        run = self.zorvit("uaa", "targets", unset=("HOME",))
        self.assertEqual((run.stdout, run.stderr, run.status), ("No UAA targets\n", "", 0))
        self.assertFalse((self.home / ".zorvit").exists())
        self.assertFalse((self.tmp / ".zorvit").exists())


class ProbeAndTrustTest(uaa_fixture.UaaTestCase):
    def test_a_probe_answering_404_stops_before_any_prompt(self):
        self.uaa.inject("/login", status=404, body="")
        run = self.zorvit_prompted("uaa", "login", "uaa-one", "admin", "--ca-cert", self.uaa.ca_file,
                              answers=[ADMIN_SECRET])
        self.assertEqual((plain(run.stdout), run.status),
                         ("FAILED\nInvalid status response: 404\n", 1))
        self.assertEqual([r.path for r in self.uaa.requests], ["/login"])
        self.assertFalse(self.targets_file.exists())

    def test_trust_settings(self):
        url = self.uaa.url
        cases = [
            ("no CA file: the self-signed server is refused", [], False),
            ("the server's CA", ["--ca-cert", self.uaa.ca_file], True),
            ("another CA", ["--ca-cert", self.uaa.certs.other_ca_file], False),
            ("verification skipped", ["--skip-ssl-validation"], True),
        ]
        for name, options, accepted in cases:
            with self.subTest(name):
                self.uaa.clear()
                run = self.zorvit("uaa", "login", "uaa-one", "admin", "-s", ADMIN_SECRET, *options)
                if accepted:
                    self.assertEqual(run.status, 0, run.stdout)
                    self.assertIn(f"URL:            {url}\n", run.stdout)
                    self.assertEqual(len(self.uaa.requests_to("/oauth/token")), 1)
                else:
                    self.assertEqual(run.status, 1)
                    self.assertTrue(run.stdout.startswith(f'FAILED\nGet "{url}/login": '),
                                    run.stdout)
                    self.assertEqual(self.uaa.requests, [])
        target = self.targets()[0]
        self.assertTrue(target["skip_ssl_validation"])
        self.assertNotIn("ca_cert", target)

    def test_an_unreadable_ca_file_stops_the_login(self):
        missing = str(self.tmp / "missing.pem")
        run = self.zorvit("uaa", "login", "uaa-one", "admin", "-s", ADMIN_SECRET,
                          "--ca-cert", missing)
        self.assertEqual((run.stdout, run.status),
                         (f"FAILED\nCannot read the CA certificate file {missing}: "
                          "No such file or directory\n", 1))
        self.assertEqual(self.uaa.requests, [])

    def test_a_refused_grant_stores_nothing(self):
        run = self.login("uaa-one", "admin", "-s", "wrong")
        self.assertEqual((run.stdout, run.status), ("FAILED\nInvalid status response: 401\n", 1))
        self.assertFalse(self.targets_file.exists())


class ArgumentsTest(uaa_fixture.UaaTestCase):
    def test_login_takes_two_or_three_arguments(self):
        for args in (["uaa-one"], ["uaa-one", "admin", "bob", "extra"]):
            with self.subTest(args=args):
                run = self.zorvit("uaa", "login", *args)
                self.assertEqual(run.status, 1)
                self.assertEqual(run.stderr, "Incorrect Usage\n")
                self.assertTrue(run.stdout.startswith("Incorrect Usage\n\nNAME:\n"), run.stdout)
        self.assertEqual(self.cf_args(), [])
        self.assertEqual(self.uaa.requests, [])

    def test_target_takes_at_most_one_argument(self):
        run = self.zorvit("uaa", "target", "1", "2")
        self.assertEqual((run.stderr, run.status), ("Incorrect Usage\n", 1))

    def test_an_unknown_instance(self):
        run = self.login("uaa-nope", "admin", "-s", ADMIN_SECRET)
        self.assertEqual((run.stdout, run.status),
                         ("FAILED\nZorvit UAA service instance uaa-nope not found\n", 1))

    def test_an_instance_without_a_uri(self):
        self.point_instance("uaa-one", None)
        run = self.login("uaa-one", "admin", "-s", ADMIN_SECRET)
        self.assertEqual((run.stdout, run.status),
                         ('FAILED\nZorvit UAA service instance uaa-one has no "uri" in its '
                          'credentials\n', 1))
        self.assertEqual(self.uaa.requests, [])

    def test_scopes_are_sent_one_field_each(self):
        run = self.login("uaa-one", "admin", "-s", ADMIN_SECRET, "--scope", "scim.read,clients.read")
        self.assertEqual(run.status, 0, run.stdout)
        self.assertEqual(self.uaa.requests_to("/oauth/token")[0].form(),
                         [("grant_type", "client_credentials"), ("scope", "scim.read"),
                          ("scope", "clients.read")])
        self.assertEqual(self.targets()[0]["contexts"]["admin"]["scope"],
                         ["scim.read", "clients.read"])


class CompletionTest(uaa_fixture.UaaTestCase):
    def test_login_completion(self):
        cases = [
            ([], "uaa-one\nuaa-two\n"),
            (["uaa-one"], "Enter: CLIENT_ID\n_\n"),
            (["uaa-one", "admin"],
             "[USERNAME]\n--ca-cert\n--skip-ssl-validation\n--secret\n-s\n--scope\n--password\n-p\n"
             "--sso\n--passcode\n"),
            (["uaa-one", "admin", "bob", "--skip-ssl-validation"],
             "--ca-cert\n--secret\n-s\n--scope\n--password\n-p\n--sso\n--passcode\n"),
            # A passcode log-in names no user.
            (["uaa-one", "cf", "--sso"],
             "--ca-cert\n--skip-ssl-validation\n--secret\n-s\n--scope\n--password\n-p\n"
             "--passcode\n"),
        ]
        for words, printed in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", "login", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (printed, "", 0))

    def test_target_and_targets_complete_nothing(self):
        for command in ("target", "targets"):
            run = self.zorvit("uaa", command, "--generate-bash-completion")
            self.assertEqual((run.stdout, run.status), ("", 0))


class SecretsTest(uaa_fixture.UaaTestCase):
    def test_no_token_or_secret_is_shown_or_handed_to_cf(self):
        runs = [
            self.login("uaa-one", "admin", "-s", ADMIN_SECRET),
            self.login("uaa-one", "app", "bob", "-s", APP_SECRET, "-p", BOB_PASSWORD),
            self.zorvit_prompted("uaa", "login", "uaa-one", "app", "bob", "--ca-cert",
                            self.uaa.ca_file, answers=[APP_SECRET, BOB_PASSWORD]),
            self.zorvit("uaa", "targets"),
            self.zorvit("uaa", "target", "1"),
            self.zorvit("uaa", "target"),
        ]
        secrets = self.access_tokens() + [ADMIN_SECRET, APP_SECRET, BOB_PASSWORD]
        self.assertEqual(len(secrets), 6)
        cf_words = " ".join(" ".join(args) for args in self.cf_args())
        for run in runs:
            self.assertEqual(run.status, 0, run.stdout)
            for secret in secrets:
                self.assertNotIn(secret, run.stdout + run.stderr)
        for secret in secrets:
            self.assertNotIn(secret, cf_words)


class TargetInstanceTest(UaaScimTestCase):
    """The uaa commands find the zorvit-uaa instance of their target with
    GET /v3/service_instances/GUID, the GUID the last segment of the target's
    cf_url (a v2 path in files written before v3), and keep it in the lookup
    cache for the service instances' time-out: a script of uaa commands
    starts one cf process a time-out."""

    # One command of each family that needs the instance.
    COMMANDS = (["targets"], ["target"], ["clients"], ["users"], ["groups"])

    def setUp(self):
        super().setUp()
        self.fetch = ["curl", f"/v3/service_instances/{self.instance_guid}"]
        self.v2_url = f"/v2/service_instances/{self.instance_guid}"
        self.space_instances = (self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER) /
                                h("org1") / h("dev") / "service-instances")

    def cold_cache(self):
        shutil.rmtree(self.home / ".zorvit" / "cf_lookup", ignore_errors=True)

    def cf_args_of(self, *words) -> list:
        """The cf command lines that `zorvit uaa WORDS`, which must succeed, ran."""
        calls = len(self.cf_args())
        run = self.zorvit("uaa", *words)
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        if words[0] in ("target", "targets"):
            self.assertIn("uaa-one", run.stdout)
        return self.cf_args()[calls:]

    def targets_file_cf_url(self) -> str:
        return json.loads((self.home / ".zorvit" / "uaac.json").read_text())[0]["cf_url"]

    def test_each_command_asks_for_the_instance_by_its_guid(self):
        for cf_url in (self.instance_url, self.v2_url):
            self.write_targets([self.target(cf_url=cf_url)])
            for words in self.COMMANDS:
                with self.subTest(cf_url=cf_url, words=words):
                    self.cold_cache()
                    self.assertEqual(self.cf_args_of(*words), [self.fetch])
            # The stored path is read as it stands, never rewritten.
            self.assertEqual(self.targets_file_cf_url(), cf_url)

    def test_two_commands_within_the_time_out_start_one_cf_process(self):
        self.assertEqual(self.cf_args_of("clients") + self.cf_args_of("target"), [self.fetch])
        # Kept with the space's service instance lists, which a new instance
        # and `cache clear` remove.
        entry = json.loads((self.space_instances / f"instance-{self.instance_guid}").read_text())
        self.assertEqual([(i["Name"], i["GUID"]) for i in entry["Items"]],
                         [("uaa-one", self.instance_guid)])

    def test_after_the_time_out_the_next_command_asks_again(self):
        self.assertEqual(self.zorvit("cache", "config", "service-instances-timeout", "1").status, 0)
        self.assertEqual(self.cf_args_of("users"), [self.fetch])
        time.sleep(1.5)
        self.assertEqual(self.cf_args_of("groups"), [self.fetch])

    def test_without_a_targeted_space_each_command_asks(self):
        # Lists are kept a space at a time; without one nothing is kept.
        self.write_cf_config(org="org1")
        self.assertEqual(self.cf_args_of("clients") + self.cf_args_of("target"), [self.fetch] * 2)
        self.assertFalse((self.home / ".zorvit" / "cf_lookup").exists())

    def test_a_fresh_list_of_the_space_holding_the_instance_answers_without_cf(self):
        def pre_v3_list(expires):
            def write():
                # As versions before v3 wrote it: the instance's URL a v2 path.
                self.space_instances.mkdir(parents=True)
                (self.space_instances / "service-instances-zorvit-uaa").write_text(json.dumps(
                    {"Items": [{"Name": "uaa-one", "GUID": self.instance_guid,
                                "URL": self.v2_url}], "Expires": expires},
                    separators=(",", ":")))
                return self.v2_url
            return write

        def completed(*words):
            def fill():
                run = self.zorvit(*words, "--generate-bash-completion")
                self.assertIn("uaa-one\n", run.stdout)
                return self.instance_url
            return fill

        # (case, what fills the cache and gives the target's cf_url, cf runs then)
        cases = [
            ("the zorvit-uaa instances, completed", completed("uaa", "login"), []),
            ("the space's instances, completed", completed("service-info"), []),
            ("the zorvit-uaa instances and the target, stored before v3",
             pre_v3_list("2099-01-01T00:00:00Z"), []),
            ("a stale list is not read", pre_v3_list("2001-01-01T00:00:00Z"), [self.fetch]),
        ]
        for name, fill, cf_runs in cases:
            with self.subTest(name):
                self.cold_cache()
                self.write_targets([self.target(cf_url=fill())])
                self.assertEqual(self.cf_args_of("target") + self.cf_args_of("clients"), cf_runs)

    def test_a_failed_fetch_names_the_target_and_is_not_kept(self):
        invalid_token = {"errors": [{"detail": "Invalid Auth Token", "title": "CF-InvalidAuthToken",
                                     "code": 1000}]}
        router = "404 Not Found: Requested route ('api.example.com') does not exist.\n"
        # (case, the target's cf_url, the planned answer of its fetch or None)
        cases = [
            ("the instance is gone: the Cloud Controller's 404", "/v2/service_instances/gone",
             None),
            ("an error of the Cloud Controller", self.instance_url, {"stdout": invalid_token}),
            ("the router's plain-text 404", self.instance_url, {"stdout": router}),
            ("cf fails", self.instance_url, {"exit": 1, "stderr": "FAILED\nServer error\n"}),
        ]
        runs = [
            (["client", "get", "admin"], ("FAILED\nFailed to fetch target UAA's info\n", 1)),
            (["target"], ("Failed to fetch target UAA's info\n" + " " * 16 + "\n"
                          "Target:         \n"
                          f"URL:            {self.server.url}\n"
                          "Client:         admin\n"
                          f"Access Token:   ...{self.token[-8:]}\n", 0)),
            # The target's row goes with its instance.
            (["targets"], ("Failed to fetch one or more target UAA's info\n", 0)),
        ]
        for name, cf_url, answer in cases:
            with self.subTest(name):
                path = "/v3/service_instances/" + cf_url.rsplit("/", 1)[1]
                world = self.cf_world()
                world["failures"] = {path: answer} if answer else {}
                self.use_cf_world(world)
                self.write_targets([self.target(cf_url=cf_url)])
                for words, (stdout, status) in runs:
                    calls = len(self.cf_args())
                    run = self.zorvit("uaa", *words)
                    # What cf says on standard error passes through.
                    cf_stderr = (answer or {}).get("stderr", "")
                    self.assertEqual((run.stdout, run.stderr, run.status),
                                     (stdout, cf_stderr, status), words)
                    # Asked again on every run: a failure is not cached.
                    self.assertEqual(self.cf_args()[calls:], [["curl", path]], words)
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
