"""Queries on `zorvit uaa users`, `uaa groups` and `uaa clients`: --filter,
--attributes, --sort-by and --order, passed to the fake UAA as its list
parameters over every page, and what the server refuses."""
import json
import os
import sys
import unittest

from uaa_scim_fixture import UaaScimTestCase, indented

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "fakes"))
import scim_filter  # noqa: E402
from uaa_records import Refusal  # noqa: E402

USER_MEMBERS = ("id\nexternalId\nmeta\nuserName\nname\nemails\nphoneNumbers\ngroups\napprovals\n"
                "active\nverified\norigin\nzoneId\npasswordLastModified\nlastLogonTime\n"
                "previousLogonTime\nschemas\nemails.value\ngivenName\nfamilyName\n")
GROUP_MEMBERS = "id\nmeta\ndisplayName\nzoneId\ndescription\nmembers\nschemas\n"
CLIENT_MEMBERS = ("client_id\nname\nscope\nresource_ids\nauthorized_grant_types\nredirect_uri\n"
                  "autoapprove\nauthorities\naccess_token_validity\nrefresh_token_validity\n"
                  "allowedproviders\nrequired_user_groups\nlastModified\n")
QUERY_FLAGS = "--start\n--count\n--filter\n--attributes\n--sort-by\n--order\n"
# The member that names each record of a family's list.
NAMES = {"users": "userName", "groups": "displayName", "clients": "client_id"}
PATHS = {"users": "/Users", "groups": "/Groups", "clients": "/oauth/clients"}


class QueriesTest(UaaScimTestCase):
    secrets = ("adminsecret",)

    def setUp(self):
        super().setUp()
        for name, active, email in (("ops-ann", True, "ann@ops.example"),
                                    ("dev-bob", True, "bob@dev.example"),
                                    ("OPS-cat", False, "cat@ops.example"),
                                    ("ops-dan", True, "dan@ops.example"),
                                    ("eve", True, "eve@example.com")):
            self.server.add_user(name, "pw", active=active,
                                 emails=[{"value": email, "primary": True}])
        self.server.add_group("ops.read", "Read operations")
        self.server.add_group("ops.write")
        self.server.add_group("dev.read")
        self.server.add_client("ops-app", "s1", scope=["ops.read", "ops.write"])
        self.server.add_client("dev-app", "s2", scope=["dev.read"])
        self.server.add_client("ops-batch", "s3", scope=["uaa.none"])
        # Pages of two records: every list takes more than one request.
        self.server.max_count = 2

    def listing(self, family, *flags):
        """The names listed and the queries sent, after a successful run."""
        self.server.clear()
        run = self.zorvit("uaa", family, *flags)
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        records = json.loads(run.stdout)
        self.assertEqual(run.stdout, indented(records))
        self.assertEqual({path for _, path, _ in self.scim_requests()}, {PATHS[family]})
        return records, [query for _, _, query in self.scim_requests()]

    def test_a_filter_and_a_sort_select_and_order_the_records_of_every_page(self):
        cases = [
            ("users", ("--filter", 'userName sw "ops-"', "--sort-by", "userName", "--order",
                       "descending"),
             "filter=userName+sw+%22ops-%22&sortBy=userName&sortOrder=descending",
             ["ops-dan", "ops-ann", "OPS-cat"]),
            ("users", ("--filter", 'active eq true and (emails.value co "@OPS." or userName eq '
                                   '"eve")'),
             "filter=active+eq+true+and+%28emails.value+co+%22%40OPS.%22+or+userName+eq+"
             "%22eve%22%29",
             ["ops-ann", "ops-dan", "eve"]),
            ("groups", ("--filter", 'displayName co "read"', "--sort-by", "displayName"),
             "filter=displayName+co+%22read%22&sortBy=displayName", ["dev.read", "ops.read"]),
            ("clients", ("--filter", 'client_id sw "ops" or scope co "dev"', "--order",
                         "descending"),
             "filter=client_id+sw+%22ops%22+or+scope+co+%22dev%22&sortOrder=descending",
             ["ops-batch", "ops-app", "dev-app"]),
        ]
        for family, flags, asked, names in cases:
            with self.subTest(flags=flags):
                records, queries = self.listing(family, *flags)
                self.assertEqual([r[NAMES[family]] for r in records], names)
                pages = ["count=100"] + [f"startIndex={n}&count=100"
                                         for n in range(3, len(names) + 1, 2)]
                self.assertEqual(queries, [page + "&" + asked for page in pages])

    def test_attributes_show_only_the_members_the_server_returned(self):
        users = {u["userName"]: u for u in self.server.users.values()}
        cases = [
            ("users", ("--attributes", "userName,emails.value,origin,username", "--filter",
                       'userName sw "ops"'),
             "attributes=userName%2Cemails.value%2Corigin%2Cusername%2Cid",
             # The server reads each name as a path, exactly as written.
             [{"userName": n, "emails.value": [users[n]["emails"][0]["value"]], "origin": "uaa",
               "username": None} for n in ("ops-ann", "OPS-cat", "ops-dan")]),
            # Five records that read the same: the pages still tell apart.
            ("users", ("--attributes", "active"), "attributes=active%2Cid",
             [{"active": True}, {"active": True}, {"active": False}, {"active": True},
              {"active": True}]),
            ("users", ("--attributes", "id"), "attributes=id",
             [{"id": u["id"]} for u in users.values()]),
            ("groups", ("--attributes", "displayName, description", "--sort-by", "displayName"),
             "attributes=displayName%2Cdescription",
             [{"displayName": "dev.read", "description": None},
              {"displayName": "ops.read", "description": "Read operations"},
              {"displayName": "ops.write", "description": None}]),
            ("clients", ("--attributes", "scope,client_id", "--filter", 'client_id sw "ops"'),
             "attributes=scope%2Cclient_id",
             [{"scope": ["ops.read", "ops.write"], "client_id": "ops-app"},
              {"scope": ["uaa.none"], "client_id": "ops-batch"}]),
        ]
        for family, flags, asked, expected in cases:
            with self.subTest(flags=flags):
                records, queries = self.listing(family, *flags)
                self.assertEqual(records, expected)
                self.assertTrue(all(asked in query for query in queries), queries)

    def test_what_the_server_refuses_fails_with_its_reason(self):
        cases = [
            ("users", ("--filter", 'userName xx "a"'),
             "Invalid filter expression: [userName xx &quot;a&quot;] [created]"),
            ("users", ("--sort-by", "displayName"),
             "Invalid filter expression: [id pr] [displayName]"),
            ("groups", ("--filter", "members pr"), "Invalid filter expression: [members pr]"),
            ("clients", ("--filter", "client_id eq ops-app"),
             "Invalid filter expression: [client_id eq ops-app] [client_id]"),
        ]
        for family, flags, reason in cases:
            with self.subTest(flags=flags):
                self.server.clear()
                run = self.zorvit("uaa", family, *flags)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (f"FAILED\nInvalid status response: 400. {reason}\n", "", 1))
                self.assertEqual(len(self.server.requests), 1)

    def test_an_order_other_than_ascending_or_descending_is_incorrect_usage(self):
        for family in ("users", "groups", "clients"):
            with self.subTest(family=family):
                help_text = self.zorvit("uaa", family, "--help").stdout
                run = self.zorvit("uaa", family, "--order", "Descending")
                message = ('Incorrect Usage: invalid value "Descending" for flag -order: not '
                           'ascending or descending')
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (message + "\n\n" + help_text, message + "\n", 1))
                self.assertIn("--order order", help_text)
        self.assertEqual(self.server.requests, [])

    def test_completion_offers_the_flags_and_the_record_member_names(self):
        cases = [
            (["users"], QUERY_FLAGS),
            (["groups", "--filter", "x", "--order", "ascending"],
             "--start\n--count\n--attributes\n--sort-by\n"),
            (["users", "--attributes"], USER_MEMBERS),
            (["groups", "--count", "5", "--attributes"], GROUP_MEMBERS),
            (["clients", "--attributes"], CLIENT_MEMBERS),
            # A filter or a sort member is the user's to type.
            (["clients", "--filter"], ""),
            (["users", "--sort-by"], ""),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])


class FakeFilterTest(unittest.TestCase):
    """The fake UAA's reading of a filter, as the server's grammar reads it."""

    USERS = [{"id": "1", "userName": "Ops-Ann", "active": True, "meta": {"version": 3},
              "emails": [{"value": "ann@ops.example", "primary": True}],
              "name": {"givenName": "Ann"}},
             {"id": "2", "userName": "bob", "active": False, "meta": {"version": 0},
              "emails": [], "name": {}}]

    def test_filters(self):
        cases = [
            ('userName eq "ops-ann"', ["1"]),
            ('USERNAME Eq "OPS-ANN"', ["1"]),
            ("userName eq 'bob'", ["2"]),
            (r'userName eq "b\u006fb"', ["2"]),
            ('userName sw "o" or userName co "O"', ["1", "2"]),
            ('userName sw "o" or userName co "x" and active eq false', ["1"]),
            ('(userName sw "o" or userName co "b") and active eq false', ["2"]),
            ("meta.version gt 0", ["1"]),
            ("meta.version le 0 and active eq FALSE", ["2"]),
            ("name.givenName pr", ["1"]),
            ('emails.value co "@OPS"', ["1"]),
            ("userName eq bob", None),
            ('userName eq "bob', None),
            ('(userName eq "bob"', None),
            ('userName like "bob"', None),
            ('nickName eq "bob"', None),
            ('displayName eq "bob"', None),
            ("active eq 1", None),
        ]
        for text, ids in cases:
            with self.subTest(filter=text):
                try:
                    chosen = [u["id"] for u in scim_filter.selected(self.USERS,
                                                                    {"filter": [text]}, "users")]
                except Refusal as refusal:
                    self.assertEqual(refusal.status, 400)
                    chosen = None
                self.assertEqual(chosen, ids)


if __name__ == "__main__":
    unittest.main()
