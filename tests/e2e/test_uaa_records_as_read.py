"""Records as the UAA keeps them and lists as it pages them: an update sends
a user's account state and what zorvit does not model exactly as they were
read, and `uaa users`, `uaa clients` and `uaa groups` read every page of a
server that pages as the UAA does (100 records unless asked, a cap it does
not mention, `itemsPerPage` the count after the cap, 1-based `startIndex`)."""
import json
import unittest

from uaa_scim_fixture import UaaScimTestCase

CHECKING = "Checking if {kind} {name} exists on service instance uaa-one\nOK\n\n"
UPDATING = "Updating {kind} {name} on service instance uaa-one\nOK\n"


class AccountStateTest(UaaScimTestCase):
    secrets = ("adminsecret",)

    def test_an_update_leaves_a_deactivated_or_unverified_account_as_it_was(self):
        cases = [
            # (user name, verified on the server, deactivated first, states sent)
            ("carol", False, True, '"active":false,"verified":false'),
            ("dave", True, True, '"active":false,"verified":true'),
            ("erin", False, False, '"active":true,"verified":false'),
            ("frank", True, False, '"active":true,"verified":true'),
        ]
        for name, verified, deactivate, sent in cases:
            with self.subTest(user=name):
                user = self.server.add_user(name, "pw", verified=verified)
                if deactivate:
                    run = self.zorvit("uaa", "user", "deactivate", name)
                    self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
                self.server.clear()
                run = self.zorvit("uaa", "user", "update", name, "--given_name", "New")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (CHECKING.format(kind="user", name=name) +
                                  UPDATING.format(kind="user", name=name), "", 0))
                [put] = self.server.requests_to(f"/Users/{user['id']}", "PUT")
                self.assertIn(sent, put.body)
                stored = self.server.user_named(name)
                self.assertEqual((stored["active"], stored["verified"]),
                                 (not deactivate, verified))
                self.assertEqual(stored["name"]["givenName"], "New")


class CarriedAsReadTest(UaaScimTestCase):
    secrets = ("adminsecret",)

    # Members no parsed number or text could hold, as a server may keep them.
    ODD = ('"big": 1e400, "digits": 123456789012345678901234567890, '
           '"lone": "\\ud800", "nested": {"n": -1E+999, "f": 1.0}')
    ODD_SENT = ('"big":1e400,"digits":123456789012345678901234567890,'
                '"lone":"\\ud800","nested":{"n":-1E+999,"f":1.0}')

    def test_a_user_update_sends_what_it_carries_as_it_came(self):
        user = self.server.add_user("gina", "pw")
        user["meta"]["version"] = version = 3
        self.server.inject("/Users", method="GET", times=1, body=(
            '{"resources": [{"id": "%s", "meta": {"version": %d, "odd": 1e400}, '
            '"userName": "gina", "name": {"givenName": "G"}, "active": true, "verified": true, %s}],'
            ' "totalResults": 1}' % (user["id"], version, self.ODD)))
        # The UAA refuses a user member it does not know: its answer to the
        # write is left out, what zorvit sends is the point here.
        self.server.inject(f"/Users/{user['id']}", method="PUT", times=1,
                           body={"id": user["id"], "userName": "gina"})
        run = self.zorvit("uaa", "user", "update", "gina", "--family_name", "H")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        [put] = self.server.requests_to(f"/Users/{user['id']}", "PUT")
        self.assertEqual(put.body, (
            '{"id":"%s","meta":{"version":%d,"odd":1e400},"userName":"gina",'
            '"name":{"givenName":"G","familyName":"H"},"active":true,"verified":true,%s}'
            % (user["id"], version, self.ODD_SENT)))

    def test_a_client_update_sends_what_it_carries_as_it_came(self):
        self.server.add_client("app", "appsecret")
        self.server.inject("/oauth/clients/app", method="GET", times=1, body=(
            '{"client_id": "app", "scope": ["openid"], '
            '"access_token_validity": 99999999999999999999, %s}' % self.ODD))
        run = self.zorvit("uaa", "client", "update", "app", "--name", "App")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        [put] = self.server.requests_to("/oauth/clients/app", "PUT")
        self.assertEqual(put.body, (
            '{"client_id":"app","name":"App","scope":["openid"],'
            '"access_token_validity":99999999999999999999,%s}' % self.ODD_SENT))


class EveryPageTest(UaaScimTestCase):
    secrets = ("adminsecret",)

    # Each list: its path, how to seed a record, and a record's identity as printed.
    LISTS = [
        ("users", "/Users", lambda server, i: server.add_user(f"user{i:03}", "pw")["id"], "id"),
        ("clients", "/oauth/clients",
         lambda server, i: server.add_client(f"client{i:03}", "s")["client_id"], "client_id"),
        ("groups", "/Groups", lambda server, i: server.add_group(f"group{i:03}")["id"], "id"),
    ]

    def listed(self, command, key, *flags):
        run = self.zorvit("uaa", command, *flags)
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        return [record[key] for record in json.loads(run.stdout)]

    def queries(self, path):
        return [r.query for r in self.server.requests_to(path, "GET")]

    def test_every_record_of_250_in_the_servers_order(self):
        for command, path, add, key in self.LISTS:
            with self.subTest(command=command):
                before = self.listed(command, key, "--count", "500")
                added = [add(self.server, i) for i in range(250)]
                self.server.clear()
                self.assertEqual(self.listed(command, key), before + added)
                self.assertEqual(self.queries(path)[:3], [
                    "count=100", "startIndex=101&count=100", "startIndex=201&count=100"])

    def serve_capped(self, path, key, records, cap, asked):
        """Injects the pages a server capping `count` at `cap` answers to the
        requests for (startIndex, count) in `asked`, in order."""
        for start, count in asked:
            count = min(count, cap)
            self.server.inject(path, method="GET", times=1, body={
                "resources": records[start - 1:start - 1 + count], "startIndex": start,
                "itemsPerPage": count, "totalResults": len(records),
                "schemas": ["urn:scim:schemas:core:1.0"]})

    def test_a_server_that_caps_the_count_at_40(self):
        cases = [
            # (flags, requests as (startIndex, count), queries, records shown)
            ((), [(1, 100)] + [(s, 100) for s in range(41, 250, 40)],
             ["count=100"] + [f"startIndex={s}&count=100" for s in range(41, 250, 40)],
             slice(0, 250)),
            (("--count", "100"), [(1, 100), (41, 60), (81, 20)],
             ["count=100", "startIndex=41&count=60", "startIndex=81&count=20"], slice(0, 100)),
            (("--start", "231"), [(231, 100)], ["startIndex=231&count=100"], slice(230, 250)),
        ]
        for command, path, _, key in self.LISTS:
            records = [{key: f"{command}-{i:03}"} for i in range(250)]
            for flags, asked, queries, shown in cases:
                with self.subTest(command=command, flags=flags):
                    self.server.clear()
                    self.serve_capped(path, key, records, 40, asked)
                    self.assertEqual(self.listed(command, key, *flags),
                                     [r[key] for r in records[shown]])
                    self.assertEqual(self.queries(path), queries)

    def test_a_server_that_ignores_start_index_fails_the_list(self):
        for command, path, _, key in self.LISTS:
            with self.subTest(command=command):
                self.server.clear()
                self.server.inject(path, method="GET", body={
                    "resources": [{key: "same"}], "startIndex": 1, "itemsPerPage": 100,
                    "totalResults": 1000})
                run = self.zorvit("uaa", command)
                self.assertEqual((run.stdout, run.stderr, run.status), (
                    f"FAILED\nThe list at {path} came back with a page it had sent before "
                    "(startIndex 2): it was not shown\n", "", 1))
                self.assertEqual(self.queries(path), ["count=100", "startIndex=2&count=100"])


if __name__ == "__main__":
    unittest.main()
