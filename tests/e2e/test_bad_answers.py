"""Damaged answers of cf and of a UAA server: garbage, HTML error pages,
truncated and very large bodies, wrong types, bytes that are not UTF-8, lone
surrogate escapes, numbers beyond range, and for the Cloud Controller its
error bodies, the router's plain-text 404 and page links that leave the v3
API or come round again. Each run must end with zorvit's message or
silence and a sensible status, never the crash report, and must leave every
stored file as it was."""
import base64
import unittest

import uaa_fixture
import uaa_scim_fixture
from bad_input import (CC_ERROR, DAMAGED, ROUTER_404, BadInputTestCase, SensibleEnd, cached_lists,
                       http_answer, snapshot)
from test_missing_cf import CACHE_UPDATE, PUSH_PARAMETERS
from test_uaa_login import no_context_shown

NOT_FOUND = "FAILED\nUnique service instance asset-one not found\n"
NO_PLAN = "\nFAILED\nService plan not found\n"
GETTING = "Getting info for service instance asset-one\n"
UNABLE = GETTING + "FAILED\nUnable to get info for service instance asset-one\n"
GARBAGE = dict(DAMAGED)["garbage"]


def app_page(pagination: bytes) -> bytes:
    """A list page that holds app1, with `pagination`."""
    return b'{"pagination": ' + pagination + b', "resources": [{"guid": "g", "name": "app1"}]}'


def next_page(href: str) -> bytes:
    """A list page that holds app1 and names `href` as the next."""
    return app_page(b'{"next": {"href": "' + href.encode() + b'"}}')


class CfAnswersTest(BadInputTestCase):
    """Every answer of `cf curl` damaged, with cf's exit status 0 or 1."""

    def setUp(self):
        super().setUp()
        # Stored files that no failing run may touch.
        self.write(self.zorvit_dir / "uaac.json", b"[]")
        self.write(self.zorvit_dir / "cache_config", b'{"timeouts":{"orgs":100}}')

    def inject(self, content: bytes, exit_status: int = 0, method=None, key="/v3/*"):
        body = self.tmp / "answer.bin"
        body.write_bytes(content)
        world = dict(self.world)
        plan = {"stdout_file": str(body), "exit": exit_status}
        if method:
            plan["method"] = method
        world["failures"] = {key: plan}
        self.use_cf_world(world)

    def assert_nothing_left_in_the_platform(self):
        world = self.cf_world()
        self.assertEqual([a["name"] for a in world["apps"]], ["app1", "app2"])
        self.assertEqual(world["bindings"], [])

    def test_every_read_answer(self):
        table = DAMAGED + [
            ("resources of the wrong type", b'{"pagination": {}, "resources": {"a": 1}}'),
            ("a name as a number", b'{"resources": [{"guid": "g", "name": 5}]}'),
            ("a guid as a list", b'{"resources": [{"guid": ["g"], "name": "app1"}]}'),
            ("pagination of the wrong type", app_page(b"[]")),
            ("a next link as a text", app_page(b'{"next": "https://api.example.com/v3/apps"}')),
            ("an errors body", CC_ERROR),
            ("errors of the wrong type", b'{"errors": "broken", "resources": []}'),
            ("an error without a title", b'{"errors": [{"detail": "broken"}], "resources": []}'),
            ("the router's 404", ROUTER_404),
            ("a next page on the v2 API", next_page("https://api.example.com/v2/apps?page=2")),
            ("a next page climbing out of v3", next_page("https://api.example.com/v3/../v2/apps")),
            ("a next page that is an option", next_page("-X")),
            # Every page answers the same: the second names itself as the next.
            ("next pages that come round again",
             next_page("https://api.example.com/v3/apps?page=2")),
        ]
        # With cf itself failing too (its exit status 1), a few kinds are
        # enough: zorvit answers the same whichever way cf ends.
        failing = ("garbage", "empty", "html error page", "an errors body")
        for kind, content in table:
            for cf_status in (0, 1) if kind in failing else (0,):
                with self.subTest(kind, cf_exit=cf_status):
                    self.inject(content, cf_status)
                    before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                    # No half list is offered, and none is cached.
                    self.assertEqual(self.complete_apps(), (PUSH_PARAMETERS, 0))
                    self.assertEqual(cached_lists(self.home), [])
                    run = self.zorvit("service-info", "asset-one")
                    self.assert_sensible(run, 1)
                    self.assertEqual(run.stdout, NOT_FOUND)
                    if kind != "very large":  # a dozen such answers take too long
                        run = self.zorvit("cache", "update")
                        self.assertEqual((run.stdout, run.status), (CACHE_UPDATE, 0))
                        self.assertEqual(cached_lists(self.home), [])
                        run = self.zorvit("create-service", "zorvit-uaa", "Free", "u2", "-a", "s")
                        self.assertEqual((run.stdout, run.status), (NO_PLAN, 1))
                    self.assert_kept(before, skip=(".zorvit/cf_lookup",))

    def test_every_binding_answer(self):
        """The binding's creation answered damaged, once the throw-away app
        is made: the command fails and the app goes."""
        created = [(kind, http_answer("HTTP/1.1 201 Created", body,
                                      "Content-Type: application/json; charset=utf-8"))
                   for kind, body in DAMAGED + [
                       ("a guid as a number", b'{"guid": 5, "type": "app"}'),
                       ("links of the wrong type", b'{"guid": "g", "links": []}')]]
        table = created + [
            ("no status line", b'{"guid": "g", "type": "app"}\n'),
            ("headers that never end",
             b"HTTP/1.1 202 Accepted\r\nLocation: https://api.example.com/v3/jobs/j\r\n"),
            ("accepted without a job", http_answer("HTTP/1.1 202 Accepted", b"")),
            ("a job on the v2 API", http_answer("HTTP/1.1 202 Accepted", b"",
                                                "Location: https://api.example.com/v2/jobs/j")),
            ("an errors body", http_answer("HTTP/1.1 422 Unprocessable Entity", CC_ERROR)),
            ("the router's 404", http_answer("HTTP/1.1 404 Not Found", ROUTER_404)),
            ("an HTML error page", http_answer("HTTP/1.1 502 Bad Gateway",
                                               dict(DAMAGED)["html error page"],
                                               "Content-Type: text/html")),
        ]
        for kind, content in table:
            with self.subTest(kind):
                self.inject(content, 0, method="POST", key="/v3/service_credential_bindings")
                before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                run = self.zorvit("service-info", "asset-one")
                self.assert_sensible(run, 1)
                self.assertEqual((run.stdout, run.stderr), (UNABLE, ""))
                self.assert_nothing_left_in_the_platform()
                self.assert_kept(before, skip=(".zorvit/cf_lookup",))

    def test_every_credentials_answer(self):
        """The binding's details answered damaged: nothing is shown but what
        decodes, and the binding and the app go."""
        table = [
            ("garbage", GARBAGE, UNABLE, 1),
            ("an errors body", CC_ERROR, UNABLE, 1),
            ("credentials as a list", b'{"credentials": []}', UNABLE, 1),
            ("credentials beyond range", b'{"credentials": {"n": 1e999}}', UNABLE, 1),
            # An answer without credentials: the binding holds none.
            ("null", b"null", GETTING + "null\n", 0),
        ]
        for kind, content, stdout, status in table:
            with self.subTest(kind):
                self.inject(content, 0, method="GET", key="/v3/service_credential_bindings/*")
                run = self.zorvit("service-info", "asset-one")
                self.assertEqual((run.stdout, run.stderr, run.status), (stdout, "", status))
                self.assert_nothing_left_in_the_platform()

    def test_every_job_answer(self):
        """Jobs that cannot be read are given up after a few polls; the clean-up
        runs, and says what may be left, as no job confirmed the deletions."""
        # An answer that decodes but is no job (no guid, no state) must not be
        # polled as a running job: zorvit would wait half an hour for the
        # binding, then two minutes for each clean-up. Known fault: "not a job"
        # times out until src/cf/jobs.cpp counts such an answer as unreadable.
        for kind, content in [("garbage", GARBAGE), ("not a job", b"{}")]:
            with self.subTest(kind):
                self.inject(content, 0, method="GET", key="/v3/jobs/*")
                run = self.zorvit("service-info", "asset-one")
                app = [e["name"] for e in self.cf_world()["events"]
                       if e["action"] == "create" and e["kind"] == "apps"][-1]
                self.assertEqual((run.stdout, run.status), (UNABLE, 1))
                self.assertEqual(run.stderr, (
                    f"The temporary application {app}, still bound to service instance "
                    f'asset-one, could not be deleted: remove it with "cf delete {app} -f"\n'))
                self.assert_nothing_left_in_the_platform()


class UaaAnswersTest(SensibleEnd, uaa_scim_fixture.UaaScimTestCase):
    """Every answer of the UAA server damaged."""

    TABLE = DAMAGED + [
        ("texts as numbers", b'{"resources": [{"client_id": 5, "scope": [1, 2]}], '
                             b'"access_token": 5, "id": 7, "userName": 8}'),
        ("records as texts", b'{"resources": ["a", "b"], "meta": "m", "name": "n"}'),
    ]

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
                        # The target's instance, looked up once, may be cached.
                        before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                        run = self.zorvit(*args)
                        # A listing whose page holds records and no total
                        # asks for the next page; the same answer comes back,
                        # and a page sent twice fails the listing rather
                        # than loop.
                        repeated = args[1] in ("clients", "users") and kind in (
                            "texts as numbers", "records as texts")
                        self.assert_sensible(
                            run, 1 if status == 500 or "update" in args or repeated else 0)
                        self.assertEqual(snapshot(self.home, skip=(".zorvit/cf_lookup",)),
                                         before)

    def test_truncated_answer(self):
        self.server.inject("/oauth/clients", body='{"resources": [', truncated=True)
        self.assert_sensible(self.zorvit("uaa", "clients"), 1)


class UaaLoginAnswersTest(SensibleEnd, uaa_fixture.UaaTestCase):
    """A log-in fails on a probe or token answer it cannot use, and changes
    nothing. A token response it can read whose access token does not decode
    is no failure: like any such log-in, it makes the target current without
    a context, and says so."""

    # Token responses that read (other members are ignored, whatever they
    # hold) but carry no access token that decodes.
    NO_READABLE_TOKEN = ("invalid utf-8", "lone surrogate escapes", "out-of-range numbers",
                         "very large", "token that is no JWT", "claims beyond range")

    def test_probe_and_token_answers(self):
        table = DAMAGED + [
            ("token as a number", b'{"access_token": 5, "token_type": "bearer"}'),
            ("token that is no JWT", b'{"access_token": "junk", "token_type": "bearer"}'),
            ("claims beyond range", b'{"access_token": "eyJhbGciOiJIUzI1NiJ9.' +
             base64.urlsafe_b64encode(b'{"client_id":"admin","exp":1e999}').rstrip(b"=") +
             b'.c2ln", "token_type": "bearer"}'),
        ]
        stored = [{"url": self.uaa.url, "cf_url": self.instance_url("uaa-one"),
                   "ca_cert": self.uaa.ca_file, "current": True}]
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
                    if status == 200 and kind in self.NO_READABLE_TOKEN:
                        self.assert_sensible(run, 0)
                        self.assertEqual((run.stdout, run.stderr),
                                         (no_context_shown("uaa-one", self.uaa.url), ""))
                        self.assertEqual(self.targets(), stored)
                        # The one file such a log-in writes.
                        before[".zorvit/uaac.json"] = self.targets_file.read_bytes()
                    else:
                        reason = ("Invalid response content." if status == 200
                                  else f"Invalid status response: {status}")
                        self.assert_sensible(run, 1)
                        self.assertEqual((run.stdout, run.stderr), (f"FAILED\n{reason}\n", ""))
                    self.assertEqual(snapshot(self.home, skip=(".zorvit/cf_lookup",)), before)
                    self.write_targets([])


if __name__ == "__main__":
    unittest.main()
