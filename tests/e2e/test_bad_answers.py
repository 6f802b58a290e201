"""Damaged answers of cf and of a UAA server: garbage, HTML error pages,
truncated and very large bodies, wrong types, bytes that are not UTF-8, lone
surrogate escapes and numbers beyond range. Each run must end with the
system's message or silence and a sensible status, never the crash report,
and must leave every stored file as it was."""
import base64
import unittest

import uaa_fixture
import uaa_scim_fixture
from bad_input import DAMAGED, PANIC, BadInputTestCase, snapshot


class CfAnswersTest(BadInputTestCase):
    """Every answer of `cf curl` damaged, with cf's exit status 0 or 1."""

    def setUp(self):
        super().setUp()
        # Stored files that no failing run may touch.
        self.write(self.zorvit_dir / "uaac.json", b"[]")
        self.write(self.zorvit_dir / "cache_config", b'{"timeouts":{"orgs":100}}')

    def inject(self, content: bytes, exit_status: int = 0, method=None, key="/v2/*"):
        body = self.tmp / "answer.bin"
        body.write_bytes(content)
        world = dict(self.world)
        plan = {"stdout_file": str(body), "exit": exit_status}
        if method:
            plan["method"] = method
        world["failures"] = {key: plan}
        self.use_cf_world(world)

    def test_every_read_answer(self):
        table = DAMAGED + [
            ("resources of the wrong type", b'{"resources": {"a": 1}}'),
            ("a name as a number", b'{"resources": [{"metadata": {"guid": "g"}, '
                                   b'"entity": {"name": 5}}]}'),
            ("an error body", b'{"error_code": "CF-X", "description": "broken", "code": 1}'),
            ("next page loops", b'{"next_url": "/v2/apps", "resources": []}'),
        ]
        # With cf failing too, a few kinds are enough: the exit status decides.
        failing = ("garbage", "empty", "html error page", "an error body")
        for kind, content in table:
            for exit_status in (0, 1) if kind in failing else (0,):
                with self.subTest(kind, exit=exit_status):
                    self.inject(content, exit_status)
                    before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                    stdout, status = self.complete_apps()
                    self.assertIn(status, (0, 1))
                    self.assert_sensible(self.zorvit("service-info", "asset-one"))
                    if kind != "very large":  # a dozen such answers take too long
                        self.assert_sensible(self.zorvit("cache", "update"))
                        self.assert_sensible(self.zorvit("create-service", "zorvit-uaa", "Free",
                                                         "u2", "-a", "s"))
                    self.assert_kept(before, skip=(".zorvit/cf_lookup",))

    def test_every_create_answer(self):
        table = DAMAGED + [
            ("a guid as a number", b'{"metadata": {"guid": 5}, "entity": {"name": "x"}}'),
            ("credentials as a list", b'{"metadata": {"guid": "g"}, "entity": {"credentials": []}}'),
        ]
        for kind, content in table:
            with self.subTest(kind):
                self.inject(content, 0, method="POST")
                before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                run = self.zorvit("service-info", "asset-one")
                self.assert_sensible(run)
                # Null, or an object with none of the members read, decodes as
                # an empty record without a fault; the rest fails the command.
                empty = kind in ("null", "invalid utf-8", "lone surrogate escapes",
                                 "out-of-range numbers", "very large")
                self.assertEqual(run.status, 0 if empty else 1, run.stdout)
                # No throw-away app is left behind.
                self.assertEqual([a["name"] for a in self.cf_world()["apps"]], ["app1", "app2"])
                self.assert_kept(before, skip=(".zorvit/cf_lookup",))


class UaaAnswersTest(uaa_scim_fixture.UaaScimTestCase):
    """Every answer of the UAA server damaged."""

    TABLE = DAMAGED + [
        ("texts as numbers", b'{"resources": [{"client_id": 5, "scope": [1, 2]}], '
                             b'"access_token": 5, "id": 7, "userName": 8}'),
        ("records as texts", b'{"resources": ["a", "b"], "meta": "m", "name": "n"}'),
    ]

    def assert_sensible(self, run, status):
        self.assertNotIn(PANIC, run.stdout + run.stderr)
        self.assertEqual(run.status, status, run.stdout + run.stderr)

    def test_scim_answers(self):
        commands = [
            ("/oauth/clients", ("uaa", "clients")),
            ("/oauth/clients/admin", ("uaa", "client", "get", "admin")),
            ("/Users", ("uaa", "users")),
            ("/oauth/clients/admin", ("uaa", "client", "update", "admin", "--name", "x")),
        ]
        # An error status with a few kinds of body is enough: the status decides.
        # A success whose body is no JSON of the right shape reads as empty
        # records: the listings and the record shown are empty, and the update
        # sends back a record without its ID, which the server refuses.
        failing = ("garbage", "empty", "html error page", "truncated json", "very large")
        for kind, content in self.TABLE:
            for status in (200, 500) if kind in failing else (200,):
                for path, args in commands:
                    with self.subTest(kind, status=status, command=" ".join(args)):
                        self.server.clear()
                        self.server.inject(path, status=status, body=content,
                                           content_type="text/html" if status == 500 else
                                           uaa_scim_fixture.uaa_server.JSON_TYPE)
                        before = snapshot(self.home)
                        run = self.zorvit(*args)
                        self.assert_sensible(run, 1 if status == 500 or "update" in args else 0)
                        self.assertEqual(snapshot(self.home), before)

    def test_truncated_answer(self):
        self.server.inject("/oauth/clients", body='{"resources": [', truncated=True)
        self.assert_sensible(self.zorvit("uaa", "clients"), 1)


class UaaLoginAnswersTest(uaa_fixture.UaaTestCase):

    def test_probe_and_token_answers(self):
        table = DAMAGED + [
            ("token as a number", b'{"access_token": 5, "token_type": "bearer"}'),
            ("token that is no JWT", b'{"access_token": "junk", "token_type": "bearer"}'),
            ("claims beyond range", b'{"access_token": "eyJhbGciOiJIUzI1NiJ9.' +
             base64.urlsafe_b64encode(b'{"client_id":"admin","exp":1e999}').rstrip(b"=") +
             b'.c2ln", "token_type": "bearer"}'),
        ]
        self.write_targets([])
        failing = ("garbage", "empty", "html error page", "truncated json")
        answers = (("/oauth/token", 200), ("/oauth/token", 401), ("/login", 500))
        for kind, content in table:
            for path, status in answers if kind in failing else answers[:1]:
                with self.subTest(kind, path=path, status=status):
                    self.uaa.clear()
                    self.uaa.inject(path, status=status, body=content)
                    # The lookups a log-in makes may refill the cache.
                    before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                    run = self.login("uaa-one", "admin", "-s", uaa_fixture.ADMIN_SECRET)
                    self.assertNotIn(PANIC, run.stdout + run.stderr)
                    self.assertIn(run.status, (0, 1))
                    if run.status == 1:
                        self.assertEqual(snapshot(self.home, skip=(".zorvit/cf_lookup",)), before)
                    self.write_targets([])


if __name__ == "__main__":
    unittest.main()
