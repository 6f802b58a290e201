"""`zorvit uaa users` and `zorvit uaa user create|get|update|delete` against
the fake UAA over TLS, acting on the current target of uaac.json."""
import json
import unittest

from harness import plain
from uaa_scim_fixture import UaaScimTestCase, indented

CREATED = "2026-01-01T00:00:00.000Z"
MODIFIED = "2026-01-02T00:00:00.000Z"
ALICE_FILTER = "filter=userName+eq+%22alice%22"


class UsersTest(UaaScimTestCase):
    secrets = ("adminsecret", "alicepw", "pw-flag", "typed-pw")

    def add_user(self, user_name: str, **fields) -> dict:
        """A user on the server with fixed times, at version 5; gives the
        user as the commands print it."""
        user = self.server.add_user(user_name, "alicepw", **fields)
        user["meta"] = {"version": 5, "created": CREATED, "lastModified": MODIFIED}
        user["passwordLastModified"] = CREATED
        printed = {"id": user["id"], "meta": user["meta"], "userName": user_name,
                   "name": user["name"]}
        for key in ("emails", "groups", "phoneNumbers"):
            if user.get(key):
                printed[key] = user[key]
        printed.update({"active": True, "origin": "uaa", "zoneId": "uaa",
                        "passwordLastModified": CREATED})
        return printed

    def add_alice(self) -> dict:
        alice = self.add_user(
            "alice", name={"givenName": "Alice", "familyName": "Liddell"},
            emails=[{"value": "alice@example.com", "primary": True}],
            phoneNumbers=[{"value": "555-1234"}])
        # Groups come as objects, which read as empty texts.
        self.server.users[alice["id"]]["groups"] = [{"value": "g-1", "display": "uaa.user"}]
        alice["groups"] = [""]
        return {k: alice[k] for k in ("id", "meta", "userName", "name", "emails", "groups",
                                       "phoneNumbers", "active", "origin", "zoneId",
                                       "passwordLastModified")}

    # --- users ----------------------------------------------------------------------

    def test_users_lists_one_page_as_json(self):
        alice = self.add_alice()
        bob = self.add_user("bob")
        cases = [
            ((), "count=100", [alice, bob]),
            (("--start", "2", "--count", "5"), "startIndex=2&count=5", [bob]),
            (("--start", "11", "--count", "10"), "startIndex=11&count=10", []),
        ]
        for flags, query, listed in cases:
            with self.subTest(flags=flags):
                self.server.clear()
                run = self.zorvit("uaa", "users", *flags)
                self.assertEqual((run.stdout, run.stderr, run.status), (indented(listed), "", 0))
                self.assertEqual(self.scim_requests(), [("GET", "/Users", query)])
                self.assert_bearer_token_sent()

    def test_users_prints_null_when_the_answer_holds_no_list(self):
        self.server.inject("/Users", body={"totalResults": 0})
        self.assertEqual(self.zorvit("uaa", "users").stdout, "null\n")

    # --- create ---------------------------------------------------------------------

    def test_create_sends_the_user_with_id_meta_and_name_always(self):
        cases = [
            (("--emails", "c1@example.com, c2@example.com"),
             '"name":{},"emails":[{"value":"c1@example.com"},{"value":"c2@example.com"}]'),
            (("--given_name", "Carol", "--family_name", "Smith", "--phones", "1\t2"),
             '"name":{"givenName":"Carol","familyName":"Smith"},'
             '"phoneNumbers":[{"value":"1"},{"value":"2"}]'),
            (("--family_name", "Smith"), '"name":{"familyName":"Smith"}'),
            ((), '"name":{}'),
        ]
        for n, (flags, rest) in enumerate(cases):
            with self.subTest(flags=flags):
                self.server.clear()
                run = self.zorvit("uaa", "user", "create", f"carol{n}", *flags, "-p", "pw-flag")
                self.assertEqual(
                    (run.stdout, run.stderr, run.status),
                    (f"Creating user carol{n} on service instance uaa-one\nOK\n", "", 0))
                [post] = self.server.requests
                self.assertEqual((post.method, post.path), ("POST", "/Users"))
                self.assertEqual(post.body, '{"id":"","meta":{},"userName":"carol%d",'
                                            '"password":"pw-flag",%s}' % (n, rest))
                self.assertEqual(post.header("Content-Type"), "application/json")
                self.assert_bearer_token_sent()

    def test_create_asks_for_the_password_twice_without_echo(self):
        run = self.zorvit_pty("uaa", "user", "create", "carol", answers=["typed-pw"] * 2)
        self.assertEqual(plain(run.stdout),
                         "\nPassword> \n\nVerify Password> \n"
                         "Creating user carol on service instance uaa-one\nOK\n")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.server.user_named("carol")["password"], "typed-pw")

    def test_create_of_a_taken_user_name_shows_the_servers_reason(self):
        self.add_alice()
        run = self.zorvit("uaa", "user", "create", "alice", "-p", "pw-flag")
        self.assertEqual((run.stdout, run.status),
                         ("Creating user alice on service instance uaa-one\nFAILED\n"
                          "Invalid status response: 409. Username already in use: alice\n", 1))

    # --- get ------------------------------------------------------------------------

    def test_get_prints_the_user_found_by_name(self):
        alice = self.add_alice()
        run = self.zorvit("uaa", "user", "get", "alice")
        self.assertEqual((run.stdout, run.stderr, run.status), (indented(alice), "", 0))
        self.assertEqual(self.scim_requests(), [("GET", "/Users", ALICE_FILTER)])

    def test_get_fails_unless_exactly_one_user_has_the_name(self):
        self.add_user("dave")
        self.add_user("Dave")  # the server compares names without regard to case
        cases = [
            ("bob", "filter=userName+eq+%22bob%22"),
            ('a "b', "filter=userName+eq+%22a+%5C%22b%22"),
            ("dave", "filter=userName+eq+%22dave%22"),
        ]
        for name, query in cases:
            with self.subTest(name=name):
                self.server.clear()
                run = self.zorvit("uaa", "user", "get", name)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 (f"FAILED\nUser {name} not found.\n", "", 1))
                self.assertEqual(self.scim_requests(), [("GET", "/Users", query)])

    # --- update ---------------------------------------------------------------------

    def test_update_keeps_what_no_flag_changes_and_sends_the_version_read(self):
        cases = [
            (("--family_name", "Hargreaves"),
             {"name": {"givenName": "Alice", "familyName": "Hargreaves"}}),
            (("--given_name", "Al", "--emails", "al@example.com al@example.org"),
             {"name": {"givenName": "Al", "familyName": "Liddell"},
              "emails": [{"value": "al@example.com"}, {"value": "al@example.org"}]}),
            (("--phones", "555-0000"), {"phoneNumbers": [{"value": "555-0000"}]}),
        ]
        for flags, changes in cases:
            with self.subTest(flags=flags):
                self.server.users.clear()
                alice = self.add_alice()
                self.server.clear()
                run = self.zorvit("uaa", "user", "update", "alice", *flags)
                self.assertEqual(
                    (run.stdout, run.stderr, run.status),
                    ("Checking if user alice exists on service instance uaa-one\nOK\n\n"
                     "Updating user alice on service instance uaa-one\nOK\n", "", 0))
                self.assertEqual(self.scim_requests(), [("GET", "/Users", ALICE_FILTER),
                                                        ("PUT", f"/Users/{alice['id']}", "")])
                put = self.server.requests[1]
                self.assertEqual(put.header("If-Match"), "5")
                # Groups came as objects and go back as they came, after the
                # members the record models, with what it does not model; the
                # account state goes back as read, false included.
                modeled = [(k, v) for k, v in {**alice, **changes}.items() if k != "groups"]
                modeled.insert([k for k, _ in modeled].index("active") + 1, ("verified", False))
                self.assertEqual(list(json.loads(put.body).items()),
                                 modeled +
                                 [("groups", [{"value": "g-1", "display": "uaa.user"}]),
                                  ("approvals", []), ("schemas", ["urn:scim:schemas:core:1.0"])])

    def test_update_sends_back_what_the_record_does_not_model_as_read(self):
        bob = self.server.add_user(
            "bob", externalId="cn=bob,ou=people", name={"givenName": "Bob", "formatted": "Bob B"},
            groups=[{"value": "g-1", "display": "uaa.user", "type": "DIRECT"}])
        bob["meta"] = {"version": 2, "created": CREATED, "lastModified": MODIFIED}
        bob["passwordLastModified"] = CREATED
        run = self.zorvit("uaa", "user", "update", "bob", "--family_name", "Builder")
        self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
        [put] = self.server.requests_to(f"/Users/{bob['id']}", "PUT")
        self.assertEqual(put.body, (
            f'{{"id":"{bob["id"]}","meta":{{"version":2,"created":"{CREATED}",'
            f'"lastModified":"{MODIFIED}"}},"userName":"bob",'
            '"name":{"givenName":"Bob","familyName":"Builder","formatted":"Bob B"},'
            f'"active":true,"verified":false,"origin":"uaa","zoneId":"uaa",'
            f'"passwordLastModified":"{CREATED}",'
            '"groups":[{"value":"g-1","display":"uaa.user","type":"DIRECT"}],"approvals":[],'
            '"schemas":["urn:scim:schemas:core:1.0"],"externalId":"cn=bob,ou=people"}'))

    def test_update_shows_the_servers_refusal(self):
        alice = self.add_alice()
        # As the server refuses a user changed since it was read.
        stale = (f"Attempt to update a user ({alice['id']}) with wrong version: "
                 "expected=6 but found=5")
        self.server.inject(f"/Users/{alice['id']}", method="PUT", status=409,
                           body={"error": "scim_resource_conflict", "message": stale,
                                 "error_description": stale})
        run = self.zorvit("uaa", "user", "update", "alice", "--given_name", "Al")
        self.assertEqual((run.stdout, run.status),
                         ("Checking if user alice exists on service instance uaa-one\nOK\n\n"
                          "Updating user alice on service instance uaa-one\nFAILED\n"
                          f"Invalid status response: 409. {stale}\n", 1))

    def test_update_of_a_missing_user_writes_nothing(self):
        run = self.zorvit("uaa", "user", "update", "bob", "--given_name", "Bob")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Checking if user bob exists on service instance uaa-one\n"
                          "FAILED\nUser bob not found.\n", "", 1))
        self.assertEqual([m for m, _, _ in self.scim_requests()], ["GET"])

    # --- delete ---------------------------------------------------------------------

    def test_delete_looks_the_user_up_and_deletes_by_id(self):
        alice = self.add_alice()
        run = self.zorvit("uaa", "user", "delete", "alice")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Deleting user alice on service instance uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [("GET", "/Users", ALICE_FILTER),
                                                ("DELETE", f"/Users/{alice['id']}", "")])
        self.assertIsNone(self.server.user_named("alice"))

    def test_delete_of_a_missing_user_sends_no_delete(self):
        run = self.zorvit("uaa", "user", "delete", "bob")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("FAILED\nUser bob not found.\n", "", 1))
        self.assertEqual([m for m, _, _ in self.scim_requests()], ["GET"])

    # --- common steps ---------------------------------------------------------------

    def test_scim_error_answers(self):
        cases = [
            ({"status": 401, "body": {"error": "invalid_token",
                                      "error_description": "Token expired"}},
             "Invalid status response: 401. Token expired"),
            ({"status": 502, "body": "Bad Gateway", "content_type": "text/plain"},
             "Invalid status response: 502"),
        ]
        for injection, message in cases:
            for words in (["users"], ["user", "get", "alice"], ["user", "delete", "alice"]):
                with self.subTest(message=message, words=words):
                    self.server.clear()
                    self.server.inject("/Users", **injection)
                    run = self.zorvit("uaa", *words)
                    self.assertEqual((run.stdout, run.status), (f"FAILED\n{message}\n", 1))

    def test_argument_check(self):
        self.assert_usage_errors(("user", words) for words in (
            ["create"], ["create", "a", "b"], ["get"], ["update", "a", "b"], ["delete"],
            ["d", "a", "b"]))

    def test_without_a_current_target_or_context(self):
        self.assert_need_a_current_context((
            ["users"], ["user", "create", "x"], ["user", "get", "x"], ["user", "update", "x"],
            ["user", "delete", "x"]))

    def test_completion(self):
        cases = [
            (["users"], "--start\n--count\n--filter\n--attributes\n--sort-by\n--order\n"),
            (["user", "create"], "Enter: USER_NAME\n_\n"),
            (["user", "create", "carol"],
             "--given_name\n--family_name\n--emails\n--phones\n--password\n-p\n"),
            (["user", "c", "carol", "-p", "x", "--emails", "e"],
             "--given_name\n--family_name\n--phones\n"),
            (["user", "update"], "Enter: USER_NAME\n_\n"),
            (["user", "u", "carol"], "--given_name\n--family_name\n--emails\n--phones\n"),
            (["user", "get"], "Enter: USER_NAME\n_\n"),
            (["user", "get", "carol"], ""),
            (["user", "delete"], "Enter: USER_NAME\n_\n"),
            (["user", "delete", "carol"], ""),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
