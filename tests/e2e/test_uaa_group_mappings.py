"""`zorvit uaa group map|unmap|mappings` against the fake UAA over TLS: an
outside identity provider's group (an LDAP group's DN, a SAML provider's
group) mapped to a UAA group, listed and unmapped, acting on the current
target of uaac.json."""
import json
import unittest

from uaa_scim_fixture import UaaScimTestCase, indented

DN = "CN=Ops Team,OU=Groups,DC=example,DC=com"
# The DN as a path segment of the unmapping.
DN_SEGMENT = "CN%3DOps%20Team%2COU%3DGroups%2CDC%3Dexample%2CDC%3Dcom"
OPS_FILTER = "filter=displayName+eq+%22ops%22"
INSUFFICIENT = "Invalid status response: 403. Insufficient scope for this resource"


class GroupMappingsTest(UaaScimTestCase):
    secrets = ("adminsecret",)

    def setUp(self):
        super().setUp()
        self.ops = self.server.add_group("ops")
        self.devs = self.server.add_group("devs")

    def mapping(self, group: dict, external_group: str, origin: str = "ldap") -> dict:
        """A mapping as the listing shows it."""
        return {"groupId": group["id"], "displayName": group["displayName"],
                "externalGroup": external_group, "origin": origin}

    def use_token_with(self, scopes):
        token = self.server.issue_token("admin", scopes=scopes)
        context = {"admin": {"client_id": "admin", "access_token": token, "token_type": "bearer",
                             "scope": scopes, "current": True}}
        self.write_targets([self.target(contexts=context)])

    # --- The whole road -------------------------------------------------------------

    def test_a_directory_group_mapped_listed_and_unmapped(self):
        ops_id = self.ops["id"]
        run = self.zorvit("uaa", "group", "map", "ops", DN)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"Mapping external group {DN} of origin ldap to group ops on service instance "
            "uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [("GET", "/Groups", OPS_FILTER),
                                                ("GET", "/Groups/External", "count=100"),
                                                ("POST", "/Groups/External", "")])
        self.assertEqual(json.loads(self.server.requests[-1].body),
                         {"groupId": ops_id, "externalGroup": DN, "origin": "ldap"})
        self.assert_bearer_token_sent()

        # The server answers a mapping it holds already as a new one: the
        # command tells them apart and still sends the mapping.
        self.server.clear()
        run = self.zorvit("uaa", "group", "map", "ops", DN.lower(), "--origin", "ldap")
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"Mapping external group {DN.lower()} of origin ldap to group ops on service "
            f"instance uaa-one\nExternal group {DN.lower()} of origin ldap is already mapped "
            "to group ops\nOK\n", "", 0))
        self.assertEqual(len(self.server.requests_to("/Groups/External", "POST")), 1)

        run = self.zorvit("uaa", "group", "map", "ops", "ops-admins", "--origin", "corp-saml")
        self.assertEqual((run.stdout, run.status), (
            "Mapping external group ops-admins of origin corp-saml to group ops on service "
            "instance uaa-one\nOK\n", 0))

        # The server keeps external groups in lower case.
        both = [self.mapping(self.ops, DN.lower()), self.mapping(self.ops, "ops-admins",
                                                                 "corp-saml")]
        for words in (["mappings"], ["mappings", "ops"]):
            with self.subTest(words=words):
                run = self.zorvit("uaa", "group", *words)
                self.assertEqual((run.stdout, run.stderr, run.status), (indented(both), "", 0))

        self.server.clear()
        run = self.zorvit("uaa", "group", "unmap", "ops", DN)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"Unmapping external group {DN} of origin ldap from group ops on service instance "
            "uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [
            ("GET", "/Groups", OPS_FILTER),
            ("DELETE", f"/Groups/External/groupId/{ops_id}/externalGroup/{DN_SEGMENT}/origin/ldap",
             "")])

        run = self.zorvit("uaa", "group", "unmap", "ops", DN)
        self.assertEqual((run.stdout, run.stderr, run.status), (
            f"Unmapping external group {DN} of origin ldap from group ops on service instance "
            f"uaa-one\nExternal group {DN} of origin ldap is not mapped to group ops\nOK\n", "",
            0))
        self.assertEqual(self.zorvit("uaa", "group", "mappings").stdout, indented(both[1:]))

    # --- mappings -------------------------------------------------------------------

    def test_mappings_reads_every_page_and_picks_out_one_group(self):
        # More than one page of 100: the listing is never narrowed by group.
        for n in range(120):
            self.server.group_mappings.add(self.devs["id"], f"cn=dev{n},dc=example")
        self.server.group_mappings.add(self.ops["id"], DN)
        devs = [self.mapping(self.devs, f"cn=dev{n},dc=example") for n in range(120)]
        ops = [self.mapping(self.ops, DN.lower())]
        cases = [
            ([], devs + ops),
            (["ops"], ops),
            (["devs"], devs),
        ]
        for words, listed in cases:
            with self.subTest(words=words):
                self.server.clear()
                run = self.zorvit("uaa", "group", "mappings", *words)
                self.assertEqual((run.stdout, run.stderr, run.status), (indented(listed), "", 0))
                self.assertEqual([q for _, p, q in self.scim_requests() if p != "/Groups"],
                                 ["count=100", "startIndex=101&count=100"])
        self.server.add_group("empty")
        self.assertEqual(self.zorvit("uaa", "group", "mappings", "empty").stdout, "[]\n")
        self.server.inject("/Groups/External", body={"totalResults": 0})
        self.assertEqual(self.zorvit("uaa", "group", "mappings").stdout, "null\n")

    # --- Refusals -------------------------------------------------------------------

    def test_an_unknown_group_is_looked_up_before_any_change(self):
        for words in (["map", "nobody", DN], ["unmap", "nobody", DN], ["mappings", "nobody"]):
            with self.subTest(words=words):
                self.server.clear()
                run = self.zorvit("uaa", "group", *words)
                self.assertEqual((run.stdout, run.stderr, run.status),
                                 ("FAILED\nGroup nobody not found.\n", "", 1))
                self.assertEqual(self.scim_requests(),
                                 [("GET", "/Groups", "filter=displayName+eq+%22nobody%22")])

    def test_each_request_needs_its_scope(self):
        self.server.group_mappings.add(self.ops["id"], DN)
        mapping = (f"Mapping external group {DN} of origin ldap to group ops on service "
                   "instance uaa-one\n")
        unmapping = (f"Unmapping external group {DN} of origin ldap from group ops on service "
                     "instance uaa-one\n")
        cases = [
            (["scim.read"], ["map", "ops", DN], f"{mapping}FAILED\n{INSUFFICIENT}\n", 1),
            (["scim.read"], ["unmap", "ops", DN], f"{unmapping}FAILED\n{INSUFFICIENT}\n", 1),
            (["scim.write"], ["mappings", "ops"], f"FAILED\n{INSUFFICIENT}\n", 1),
            # Without the listing, a mapping held already cannot be told from a
            # new one: the POST is made all the same.
            (["scim.write"], ["map", "ops", DN], f"{mapping}OK\n", 0),
            # The zone's admin may do it all.
            (["zones.uaa.admin"], ["unmap", "ops", DN], f"{unmapping}OK\n", 0),
        ]
        for scopes, words, output, status in cases:
            with self.subTest(scopes=scopes, words=words):
                self.use_token_with(scopes)
                run = self.zorvit("uaa", "group", *words)
                self.assertEqual((run.stdout, run.stderr, run.status), (output, "", status))
        self.assertEqual(self.server.group_mappings.mappings, [])

    # --- Common steps ---------------------------------------------------------------

    def test_argument_check(self):
        self.assert_usage_errors(("group", words) for words in (
            ["map"], ["map", "ops"], ["map", "ops", DN, "x"], ["unmap", "ops"],
            ["mappings", "ops", "devs"]))

    def test_without_a_current_target_or_context(self):
        self.assert_need_a_current_context((
            ["group", "map", "ops", DN], ["group", "unmap", "ops", DN], ["group", "mappings"]))

    def test_help_and_completion(self):
        run = self.zorvit("uaa", "group", "map", "--help")
        self.assertEqual((run.stdout, run.status), (
            "NAME:\n   zorvit uaa group map - Map an external group to a group on the targeted "
            "Zorvit UAA instance\nUSAGE:\n"
            "   zorvit uaa group map [command options] GROUP_NAME EXTERNAL_GROUP\n"
            "OPTIONS:\n"
            "   --origin ORIGIN  The ORIGIN key of the identity provider the external group "
            "comes from (default ldap)\n   \n", 0))
        self.assertEqual(self.zorvit("uaa", "group", "mappings", "--help").stdout,
                         "NAME:\n   zorvit uaa group mappings - List the external groups "
                         "mapped to groups on the targeted Zorvit UAA instance\nUSAGE:\n"
                         "   zorvit uaa group mappings [GROUP_NAME]\n")
        cases = [
            (["map"], "Enter: GROUP_NAME\n_\n"),
            (["map", "ops"], "Enter: EXTERNAL_GROUP\n_\n"),
            (["map", "ops", DN], "--origin\n"),
            (["unmap", "ops", DN, "--origin", "ldap"], ""),
            (["mappings"], "Enter: GROUP_NAME\n_\n"),
            (["mappings", "ops"], ""),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", "group", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
