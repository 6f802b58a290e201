"""`zorvit uaa groups` and `zorvit uaa group create|get|delete|add-member|
remove-member` against the fake UAA over TLS, acting on the current target of
uaac.json."""
import json
import unittest

from uaa_scim_fixture import UaaScimTestCase, indented

# A zone scope as a zorvit-asset instance's credentials name it.
ZONE = "asset.zones.1.user"
ZONE_FILTER = "filter=displayName+eq+%22asset.zones.1.user%22"
CREATED = "2026-01-01T00:00:00.000Z"


def user_filter(name: str) -> str:
    return f"filter=userName+eq+%22{name}%22"


class GroupsTest(UaaScimTestCase):
    secrets = ("adminsecret", "alicepw", "bobpw")

    def setUp(self):
        super().setUp()
        self.alice = self.server.add_user("alice", "alicepw")
        self.bob = self.server.add_user("bob", "bobpw")

    def add_group(self, name: str = ZONE, members=(), **fields) -> dict:
        """A group on the server with fixed times, at version 2; gives it as
        the commands print it."""
        group = self.server.add_group(name, fields.get("description"), members)
        group["meta"] = {"version": 2, "created": CREATED, "lastModified": CREATED}
        return printed(group)

    def member(self, user: dict) -> dict:
        return {"origin": "uaa", "type": "USER", "value": user["id"]}

    # --- The whole road -------------------------------------------------------------

    def test_a_zone_scope_group_from_creation_to_deletion(self):
        run = self.zorvit("uaa", "group", "create", ZONE, "--description", "Asset zone 1 users")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (f"Creating group {ZONE} on service instance uaa-one\nOK\n", "", 0))
        [post] = self.server.requests
        self.assertEqual((post.method, post.path, post.body),
                         ("POST", "/Groups",
                          '{"displayName":"asset.zones.1.user","description":"Asset zone 1 users"}'))
        self.assertEqual(post.header("Content-Type"), "application/json")
        group_id = self.server.group_named(ZONE)["id"]

        self.server.clear()
        run = self.zorvit("uaa", "gr", "add-member", ZONE, "alice", "bob")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"Adding user alice to group {ZONE} on service instance uaa-one\nOK\n"
            f"Adding user bob to group {ZONE} on service instance uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [
            ("GET", "/Groups", ZONE_FILTER), ("GET", "/Users", user_filter("alice")),
            ("GET", "/Users", user_filter("bob")),
            ("POST", f"/Groups/{group_id}/members", ""),
            ("POST", f"/Groups/{group_id}/members", "")])
        self.assertEqual([r.body for r in self.server.requests[3:]], [
            '{"origin":"uaa","type":"USER","value":"%s"}' % user["id"]
            for user in (self.alice, self.bob)])

        run = self.zorvit("uaa", "group", "get", ZONE)
        shown = json.loads(run.stdout)
        self.assertEqual((run.stdout, run.status), (indented(shown), 0))
        self.assertEqual(list(shown), ["id", "meta", "displayName", "description", "members",
                                       "zoneId"])
        self.assertEqual((shown["id"], shown["displayName"], shown["description"]),
                         (group_id, ZONE, "Asset zone 1 users"))
        self.assertEqual(shown["members"], [self.member(self.alice), self.member(self.bob)])

        self.server.clear()
        run = self.zorvit("uaa", "group", "remove-member", ZONE, "bob")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"Removing user bob from group {ZONE} on service instance uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests()[-1],
                         ("DELETE", f"/Groups/{group_id}/members/{self.bob['id']}", ""))
        self.assertEqual(self.server.member_names(ZONE), ["alice"])

        self.server.clear()
        run = self.zorvit("uaa", "group", "delete", ZONE)
        self.assertEqual((run.stdout, run.stderr, run.status),
                         (f"Deleting group {ZONE} on service instance uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [("GET", "/Groups", ZONE_FILTER),
                                                ("DELETE", f"/Groups/{group_id}", "")])
        self.assertIsNone(self.server.group_named(ZONE))
        self.assert_bearer_token_sent()

    # --- groups ---------------------------------------------------------------------

    def test_groups_lists_one_page_as_json(self):
        readers = self.add_group("readers", [self.alice["id"]], description="Read only")
        writers = self.add_group("writers")
        cases = [
            ((), "count=100", [readers, writers]),
            (("--start", "2", "--count", "5"), "startIndex=2&count=5", [writers]),
        ]
        for flags, query, listed in cases:
            with self.subTest(flags=flags):
                self.server.clear()
                run = self.zorvit("uaa", "groups", *flags)
                self.assertEqual((run.stdout, run.stderr, run.status), (indented(listed), "", 0))
                self.assertEqual(self.scim_requests(), [("GET", "/Groups", query)])
        self.server.inject("/Groups", body={"totalResults": 0})
        self.assertEqual(self.zorvit("uaa", "groups").stdout, "null\n")

    # --- create, get, delete --------------------------------------------------------

    def test_create_without_description_sends_the_name_alone(self):
        run = self.zorvit("uaa", "group", "c", "writers")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.server.requests[0].body, '{"displayName":"writers"}')

    def test_create_of_a_taken_name_shows_the_servers_reason(self):
        self.add_group()
        run = self.zorvit("uaa", "group", "create", ZONE)
        self.assertEqual((run.stdout, run.status), (
            f"Creating group {ZONE} on service instance uaa-one\nFAILED\n"
            f"Invalid status response: 409. A group with displayName: {ZONE} already exists.\n",
            1))

    def test_get_prints_the_group_found_by_name(self):
        group = self.add_group(members=[self.alice["id"]])
        run = self.zorvit("uaa", "group", "g", ZONE)
        self.assertEqual((run.stdout, run.stderr, run.status), (indented(group), "", 0))
        self.assertEqual(self.scim_requests(), [("GET", "/Groups", ZONE_FILTER)])

    def test_a_group_is_not_found_unless_exactly_one_has_the_name(self):
        self.add_group("dup")
        self.add_group("DUP")  # the server compares names without regard to case
        cases = [
            ("nobody", "filter=displayName+eq+%22nobody%22"),
            ('a "b', "filter=displayName+eq+%22a+%5C%22b%22"),
            ("dup", "filter=displayName+eq+%22dup%22"),
        ]
        for words in (["get"], ["delete"], ["add-member"], ["remove-member"]):
            for name, query in cases:
                with self.subTest(words=words, name=name):
                    self.server.clear()
                    users = ["alice"] if "member" in words[0] else []
                    run = self.zorvit("uaa", "group", *words, name, *users)
                    self.assertEqual((run.stdout, run.stderr, run.status),
                                     (f"FAILED\nGroup {name} not found.\n", "", 1))
                    self.assertEqual(self.scim_requests(), [("GET", "/Groups", query)])

    # --- add-member, remove-member --------------------------------------------------

    def test_no_change_to_make_is_no_failure(self):
        self.add_group(members=[self.alice["id"]])
        cases = [
            (["add-member", ZONE, "alice", "bob"],
             f"Adding user alice to group {ZONE} on service instance uaa-one\n"
             f"User alice is already a member of group {ZONE}\nOK\n"
             f"Adding user bob to group {ZONE} on service instance uaa-one\nOK\n",
             ["alice", "bob"]),
            (["remove-member", ZONE, "bob", "bob"],
             f"Removing user bob from group {ZONE} on service instance uaa-one\nOK\n"
             f"Removing user bob from group {ZONE} on service instance uaa-one\n"
             f"User bob is not a member of group {ZONE}\nOK\n",
             ["alice"]),
        ]
        for words, output, members in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", "group", *words)
                self.assertEqual((run.stdout, run.stderr, run.status), (output, "", 0))
                self.assertEqual(self.server.member_names(ZONE), members)

    def test_an_unknown_user_changes_no_membership(self):
        self.add_group(members=[self.bob["id"]])
        for command in ("add-member", "remove-member"):
            with self.subTest(command=command):
                self.server.clear()
                run = self.zorvit("uaa", "group", command, ZONE, "alice", "nobody", "bob")
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("FAILED\nUser nobody not found.\n", "", 1))
                self.assertEqual([m for m, _, _ in self.scim_requests()], ["GET"] * 3)
                self.assertEqual(self.server.member_names(ZONE), ["bob"])

    def test_a_refused_membership_change_stops_the_run(self):
        self.add_group()
        group_id = self.server.group_named(ZONE)["id"]
        self.server.inject(f"/Groups/{group_id}/members", method="POST", status=403,
                           body={"error": "access_denied",
                                 "error_description": "Insufficient scope for this resource"})
        run = self.zorvit("uaa", "group", "add-member", ZONE, "alice", "bob")
        self.assertEqual((run.stdout, run.status), (
            f"Adding user alice to group {ZONE} on service instance uaa-one\nFAILED\n"
            "Invalid status response: 403. Insufficient scope for this resource\n", 1))
        self.assertEqual(len(self.server.requests_to(f"/Groups/{group_id}/members")), 1)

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
            for words in (["groups"], ["group", "get", ZONE], ["group", "delete", ZONE],
                          ["group", "add-member", ZONE, "alice"]):
                with self.subTest(message=message, words=words):
                    self.server.clear()
                    self.server.inject("/Groups", **injection)
                    run = self.zorvit("uaa", *words)
                    self.assertEqual((run.stdout, run.status), (f"FAILED\n{message}\n", 1))

    def test_argument_check(self):
        self.assert_usage_errors(("group", words) for words in (
            ["create"], ["create", "a", "b"], ["get"], ["g", "a", "b"], ["delete"],
            ["add-member"], ["add-member", ZONE], ["remove-member", ZONE]))

    def test_without_a_current_target_or_context(self):
        self.assert_need_a_current_context((
            ["groups"], ["group", "create", "x"], ["group", "get", "x"], ["group", "delete", "x"],
            ["group", "add-member", "x", "alice"], ["group", "remove-member", "x", "alice"]))

    def test_help_and_completion(self):
        run = self.zorvit("uaa", "group", "--help")
        self.assertIn(
            "COMMANDS:\n"
            "     create, c      Create a group on the targeted Zorvit UAA instance\n"
            "     get, g         Get a group from the targeted Zorvit UAA instance\n"
            "     delete, d      Delete a group on the targeted Zorvit UAA instance\n"
            "     add-member     Add user accounts to a group on the targeted Zorvit UAA "
            "instance\n"
            "     remove-member  Remove user accounts from a group on the targeted Zorvit UAA "
            "instance\n"
            "     map            Map an external group to a group on the targeted Zorvit UAA "
            "instance\n"
            "     unmap          Unmap an external group from a group on the targeted Zorvit "
            "UAA instance\n"
            "     mappings       List the external groups mapped to groups on the targeted "
            "Zorvit UAA instance\n"
            "     help           Shows a list of commands or help for one command\n", run.stdout)
        self.assertEqual(self.zorvit("uaa", "group", "add-member", "--help").stdout,
                         "NAME:\n   zorvit uaa group add-member - Add user accounts to a group "
                         "on the targeted Zorvit UAA instance\nUSAGE:\n"
                         "   zorvit uaa group add-member GROUP_NAME USER_NAME...\n")
        cases = [
            (["groups"], "--start\n--count\n--filter\n--attributes\n--sort-by\n--order\n"),
            (["group"], "create\nc\nget\ng\ndelete\nd\nadd-member\nremove-member\nmap\nunmap\n"
             "mappings\nhelp\nh\n"),
            (["group", "create"], "Enter: GROUP_NAME\n_\n"),
            (["gr", "create", ZONE], "--description\n"),
            (["group", "get"], "Enter: GROUP_NAME\n_\n"),
            (["group", "get", ZONE], ""),
            (["group", "delete"], "Enter: GROUP_NAME\n_\n"),
            (["group", "add-member"], "Enter: GROUP_NAME\n_\n"),
            (["group", "add-member", ZONE], "Enter: USER_NAME\n_\n"),
            (["group", "remove-member", ZONE, "alice"], "Enter: USER_NAME\n_\n"),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])


def printed(group: dict) -> dict:
    """A group of the fake server as the commands print it."""
    shown = {k: group[k] for k in ("id", "meta", "displayName", "description") if k in group}
    if group["members"]:
        shown["members"] = group["members"]
    shown["zoneId"] = group["zoneId"]
    return shown


if __name__ == "__main__":
    unittest.main()
