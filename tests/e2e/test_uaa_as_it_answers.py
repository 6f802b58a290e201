"""The `uaa` commands against a fake UAA that answers as the real server
does where that is hard on a client: a user PUT that leaves out `active` or
`verified` sets them to true, lists come in pages of at most 100 (or fewer,
as the server's cap says), its rate limiter answers 429, and its refusals
carry the server's own error codes."""
import json
import unittest
import urllib.parse

from uaa_scim_fixture import UaaScimTestCase

RECORDS = 250


def start_of(request) -> int:
    """The 1-based index a list request starts at."""
    query = urllib.parse.parse_qs(request.query)
    return int(query.get("startIndex", ["1"])[0])


def count_of(request) -> int:
    query = urllib.parse.parse_qs(request.query)
    return int(query.get("count", ["100"])[0])


class UaaAsItAnswersTest(UaaScimTestCase):
    secrets = ("adminsecret", "alicepw", "newpw")

    # --- A user update keeps the account state ---------------------------------------

    def test_an_update_keeps_what_the_account_was(self):
        cases = [("inactive", False, True), ("unverified", True, False),
                 ("inactive and unverified", False, False)]
        for name, active, verified in cases:
            with self.subTest(name):
                user = self.server.add_user(f"user{active:d}{verified:d}", "alicepw",
                                            active=active, verified=verified)
                run = self.zorvit("uaa", "user", "update", user["userName"],
                                  "--given_name", "Changed")
                self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
                stored = self.server.users[user["id"]]
                self.assertEqual((stored["name"], stored["active"], stored["verified"]),
                                 ({"givenName": "Changed"}, active, verified))

    def test_a_deactivated_user_stays_inactive_after_an_update(self):
        alice = self.server.add_user("alice", "alicepw", verified=True)
        self.assertEqual(self.zorvit("uaa", "user", "deactivate", "alice").status, 0)
        run = self.zorvit("uaa", "user", "update", "alice", "--family_name", "Liddell")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        stored = self.server.users[alice["id"]]
        self.assertEqual((stored["active"], stored["name"]), (False, {"familyName": "Liddell"}))

    def test_deactivating_keeps_an_unverified_user_unverified(self):
        # The server's PATCH, like its PUT, sets a left-out `verified` to true.
        alice = self.server.add_user("alice", "alicepw", verified=False)
        for command in ("deactivate", "activate"):
            with self.subTest(command):
                run = self.zorvit("uaa", "user", command, "alice")
                self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
                self.assertFalse(self.server.users[alice["id"]]["verified"])

    # --- Every page of every list ---------------------------------------------------

    def seed(self, family: str) -> list:
        """RECORDS records of `family` on the server; gives their names in
        the order the server lists them (clients by id, the others as made),
        which is not the order of their names."""
        if family == "clients":
            # Made backwards: the server sorts clients by their id.
            for n in reversed(range(RECORDS - 1)):
                self.server.add_client(f"client{n:03d}", "s")
            return sorted(["admin"] + [f"client{n:03d}" for n in range(RECORDS - 1)])
        names = [f"{family}{(n * 7) % RECORDS:03d}" for n in range(RECORDS)]
        for name in names:
            if family == "users":
                self.server.add_user(name, "alicepw")
            else:
                self.server.add_group(name)
        return names

    def test_lists_read_every_page_in_the_servers_order(self):
        families = [("users", "/Users", "userName"), ("clients", "/oauth/clients", "client_id"),
                    ("groups", "/Groups", "displayName")]
        for family, path, key in families:
            expected = self.seed(family)
            for cap in (500, 40):
                with self.subTest(family=family, cap=cap):
                    self.server.clear()
                    self.server.max_count = cap
                    run = self.zorvit("uaa", family)
                    self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
                    listed = json.loads(run.stdout)
                    self.assertEqual([record[key] for record in listed], expected)
                    requests = self.server.requests_to(path)
                    self.assertEqual(len(requests), len(self.server.requests))
                    # One page after the other from 1, none past the last record.
                    step = min(count_of(requests[0]), cap)
                    self.assertEqual([start_of(r) for r in requests],
                                     list(range(1, RECORDS + 1, step)))

    # --- The rate limiter -------------------------------------------------------------

    def test_a_rate_limited_request_is_a_clean_failure(self):
        self.server.add_user("alice", "alicepw")
        commands = [("users",), ("clients",), ("groups",), ("user", "get", "alice"),
                    ("user", "update", "alice", "--given_name", "A"),
                    ("client", "update", "admin", "--name", "A")]
        for words in commands:
            with self.subTest(words=words):
                self.server.clear()
                self.server.limit_rate()
                run = self.zorvit("uaa", *words)
                self.assertEqual((run.stderr, run.status), ("", 1))
                # The limiter's body has an `error` but no `error_description`.
                failed, reason = run.stdout.splitlines()[-2:]
                self.assertEqual(failed, "FAILED")
                self.assertTrue(reason.startswith("Invalid status response: 429"), reason)
                self.assertNotIn("Too Many", run.stdout)
                self.assertEqual([r.method for r in self.server.requests], ["GET"])

    # --- Refusals in the server's words ---------------------------------------------

    def test_password_refusals_show_the_servers_reason(self):
        alice = self.server.add_user("alice", "alicepw")
        admin_self = self.server.issue_token("admin", alice, scopes=["uaa.admin", "scim.write"])
        cases = [
            ("the same password again", self.token, "alicepw",
             "Invalid status response: 422. "
             "Your new password cannot be the same as the old password."),
            ("an admin's own password without the old one", admin_self, "newpw",
             "Invalid status response: 400. Previous password is required even for admin"),
        ]
        for name, token, password, reason in cases:
            with self.subTest(name):
                self.write_targets([self.target(contexts={"admin": {
                    "client_id": "admin", "access_token": token, "token_type": "bearer",
                    "scope": ["uaa.admin"], "current": True}})])
                run = self.zorvit("uaa", "user", "password", "alice", "-p", password)
                self.assertEqual((run.stdout.splitlines()[-2:], run.status),
                                 (["FAILED", reason], 1))
                self.assertEqual(self.server.users[alice["id"]]["password"], "alicepw")

    def test_removing_a_member_of_a_group_gone_since_is_a_failure(self):
        # Only member_not_found says "not a member"; the group's own 404 is an error.
        alice = self.server.add_user("alice", "alicepw")
        group = self.server.add_group("readers", members=[alice["id"]])
        self.server.inject(f"/Groups/{group['id']}/members/{alice['id']}", method="DELETE",
                           status=404, body={
                               "error": "scim_resource_not_found",
                               "message": f"Group {group['id']} does not exist",
                               "error_description": f"Group {group['id']} does not exist"})
        run = self.zorvit("uaa", "group", "remove-member", "readers", "alice")
        self.assertEqual((run.stdout.splitlines()[-1], run.status),
                         (f"Invalid status response: 404. Group {group['id']} does not exist", 1))


if __name__ == "__main__":
    unittest.main()
