"""`zorvit uaa clients` and `zorvit uaa client create|get|update|delete`
against the fake UAA over TLS, acting on the current target of uaac.json."""
import json
import unittest

from harness import plain
from uaa_scim_fixture import NO_CONTEXT, NO_TARGET, UaaScimTestCase, indented

ADMIN = {"client_id": "admin", "scope": ["uaa.none"], "resource_ids": ["none"],
         "authorized_grant_types": ["client_credentials", "password"],
         "authorities": ["clients.read", "clients.write", "scim.read", "scim.write"]}


class ClientsTest(UaaScimTestCase):
    secrets = ("adminsecret", "s3cret-flag", "typed-s3cret", "appsecret")

    def add_app(self):
        """A registration with every kind of field, read back as APP."""
        self.server.add_client(
            "app", "appsecret", name="App", scope=["openid", "uaa.user"],
            authorized_grant_types=["authorization_code", "refresh_token"],
            authorities=["uaa.resource"], redirect_uri=["https://app.example.com/cb"],
            autoapprove=["openid"], access_token_validity=600, refresh_token_validity=7200,
            signup_redirect_url="https://app.example.com/signup", action="none")

    APP = {"client_id": "app", "name": "App", "scope": ["openid", "uaa.user"],
           "resource_ids": ["none"],
           "authorized_grant_types": ["authorization_code", "refresh_token"],
           "authorities": ["uaa.resource"], "autoapprove": ["openid"],
           "redirect_uri": ["https://app.example.com/cb"], "access_token_validity": 600,
           "refresh_token_validity": 7200, "signup_redirect_url": "https://app.example.com/signup",
           "action": "none"}

    # --- clients --------------------------------------------------------------------

    def test_clients_lists_one_page_as_json(self):
        self.add_app()
        cases = [
            ((), "count=100", [ADMIN, self.APP]),
            (("--start", "2"), "startIndex=2&count=100", [self.APP]),
            (("--start", "11", "--count", "10"), "startIndex=11&count=10", []),
            (("--count", "1"), "count=1", [ADMIN]),
            (("--count", "0"), "", [ADMIN, self.APP]),
        ]
        for flags, query, listed in cases:
            with self.subTest(flags=flags):
                self.server.clear()
                run = self.zorvit("uaa", "clients", *flags)
                self.assertEqual((run.stdout, run.stderr, run.status), (indented(listed), "", 0))
                self.assertEqual(self.scim_requests(), [("GET", "/oauth/clients", query)])
                self.assert_bearer_token_sent()

    def test_clients_prints_null_when_the_answer_holds_no_list(self):
        self.server.inject("/oauth/clients", body={"totalResults": 0})
        self.assertEqual(self.zorvit("uaa", "clients").stdout, "null\n")

    def test_texts_are_printed_with_html_characters_escaped(self):
        self.server.add_client("web", name="<Web> & co", scope=[])
        run = self.zorvit("uaa", "client", "get", "web")
        self.assertEqual(run.stdout,
                         '{\n'
                         ' "client_id": "web",\n'
                         ' "name": "\\u003cWeb\\u003e \\u0026 co",\n'
                         ' "resource_ids": [\n'
                         '  "none"\n'
                         ' ],\n'
                         ' "authorized_grant_types": [\n'
                         '  "client_credentials",\n'
                         '  "password"\n'
                         ' ],\n'
                         ' "authorities": [\n'
                         '  "uaa.none"\n'
                         ' ]\n'
                         '}\n')

    # --- create ---------------------------------------------------------------------

    def test_create_sends_the_lists_and_validities_given(self):
        run = self.zorvit(
            "uaa", "client", "create", "new-app", "--name", "New app",
            "--scope", "openid, uaa.user", "--authorized_grant_types", "client_credentials",
            "--authorities", "uaa.resource\tscim.read", "--access_token_validity", "600",
            "--refresh_token_validity", "+86400", "--redirect_uri", "https://a/cb,https://b/cb",
            "--autoapprove", "openid", "--signup_redirect_url", "https://a/signup",
            "-s", "s3cret-flag")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Registering client new-app on service instance uaa-one\nOK\n", "", 0))
        [post] = self.server.requests_to("/oauth/clients", "POST")
        self.assertEqual(
            post.body,
            '{"client_id":"new-app","client_secret":"s3cret-flag","name":"New app",'
            '"scope":["openid","uaa.user"],"authorized_grant_types":["client_credentials"],'
            '"authorities":["uaa.resource","scim.read"],"autoapprove":["openid"],'
            '"redirect_uri":["https://a/cb","https://b/cb"],"access_token_validity":600,'
            '"refresh_token_validity":86400,"signup_redirect_url":"https://a/signup"}')
        self.assertEqual(post.header("Content-Type"), "application/json")
        self.assert_bearer_token_sent()

    def test_create_leaves_out_what_no_flag_gives(self):
        cases = [
            ((), {}),
            (("--access_token_validity", "0"), {}),
            (("--scope", ",openid,"), {"scope": ["", "openid", ""]}),
        ]
        for n, (flags, fields) in enumerate(cases):
            with self.subTest(flags=flags):
                run = self.zorvit("uaa", "client", "create", f"c{n}", *flags, "--secret=x")
                self.assertEqual(run.status, 0, run)
                post = self.server.requests_to("/oauth/clients", "POST")[-1]
                self.assertEqual(json.loads(post.body),
                                 {"client_id": f"c{n}", "client_secret": "x", **fields})

    def test_create_asks_for_the_secret_twice_without_echo(self):
        run = self.zorvit_pty("uaa", "client", "create", "new-app",
                              answers=["typed-s3cret", "typed-s3cret"])
        self.assertEqual(plain(run.stdout),
                         "\nClient Secret> \n"
                         "\nVerify Client Secret> \n"
                         "Registering client new-app on service instance uaa-one\nOK\n")
        self.assertEqual(run.status, 0)
        self.assertEqual(self.server.clients["new-app"]["client_secret"], "typed-s3cret")
        # Names show in the entity-name colour on a terminal.
        self.assertIn("\x1b[36;1mnew-app\x1b[0m", run.stdout)

    def test_create_with_a_word_as_validity_fails_after_the_secret_and_registers_nothing(self):
        run = self.zorvit_pty("uaa", "client", "create", "new-app",
                              "--access_token_validity", "ten", answers=["typed-s3cret"] * 2)
        self.assertEqual(plain(run.stdout),
                         "\nClient Secret> \n"
                         "\nVerify Client Secret> \n"
                         "FAILED\nInvalid value. \"ten\" is not a whole number\n")
        self.assertEqual(run.status, 1)
        self.assertEqual(self.scim_requests(), [])
        self.assertNotIn("new-app", self.server.clients)

    def test_create_without_a_terminal_or_secret_flag_fails_before_sending(self):
        run = self.zorvit("uaa", "client", "create", "new-app", input="pw\npw\n")
        self.assertEqual(
            (run.stdout, run.stderr, run.status),
            ("FAILED\nA password cannot be read: standard input is not a terminal\n", "", 1))
        self.assertEqual(self.scim_requests(), [])

    def test_create_of_a_registered_client_shows_the_servers_reason(self):
        self.add_app()
        run = self.zorvit("uaa", "client", "create", "app", "-s", "s3cret-flag")
        self.assertEqual(run.stdout,
                         "Registering client app on service instance uaa-one\nFAILED\n"
                         "Invalid status response: 409. Client already exists: app\n")
        self.assertEqual(run.status, 1)

    # --- get ------------------------------------------------------------------------

    def test_get_prints_the_registration(self):
        self.add_app()
        run = self.zorvit("uaa", "client", "get", "app")
        self.assertEqual((run.stdout, run.stderr, run.status), (indented(self.APP), "", 0))
        self.assertEqual(self.scim_requests(), [("GET", "/oauth/clients/app", "")])

    def test_get_of_a_missing_client_fails(self):
        run = self.zorvit("uaa", "client", "get", "no such/app")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("FAILED\nClient no such/app not found.\n", "", 1))
        self.assertEqual(self.scim_requests(), [("GET", "/oauth/clients/no%20such%2Fapp", "")])

    # --- update ---------------------------------------------------------------------

    def test_update_sends_back_every_field_read_with_the_flags_changes(self):
        cases = [
            (("--name", "Renamed"), {"name": "Renamed"}),
            (("--access_token_validity", "0", "--refresh_token_validity", "60"),
             {"refresh_token_validity": 60}),
            (("--scope", "a b", "--autoapprove", "true", "--signup_redirect_url", "https://x"),
             {"scope": ["a", "b"], "autoapprove": ["true"], "signup_redirect_url": "https://x"}),
        ]
        for flags, changes in cases:
            with self.subTest(flags=flags):
                self.add_app()
                self.server.clear()
                run = self.zorvit("uaa", "client", "update", "app", *flags)
                self.assertEqual(
                    (run.stdout, run.stderr, run.status),
                    ("Checking if client app exists on service instance uaa-one\nOK\n\n"
                     "Updating client app on service instance uaa-one\nOK\n", "", 0))
                self.assertEqual([(m, p) for m, p, _ in self.scim_requests()],
                                 [("GET", "/oauth/clients/app"), ("PUT", "/oauth/clients/app")])
                put = self.server.requests[1]
                # Every field read goes back, in its order, then what the record
                # does not model; the secret is never sent.
                self.assertEqual(list(json.loads(put.body).items()),
                                 list({**self.APP, **changes}.items()) +
                                 [("lastModified", 1700000000000)])
                self.assertEqual(self.server.clients["app"]["client_secret"], "appsecret")

    def test_update_sends_back_what_the_record_does_not_model_as_read(self):
        held = ('"resource_ids":["none"],"authorized_grant_types":["client_credentials","password"],'
                '"authorities":["uaa.none"]')
        kept = '"allowedproviders":["uaa","ldap"],"x-custom":{"n":[1,null]},"lastModified":1700000000000'
        cases = [
            (("--scope", "openid,a.read"),
             '{"client_id":"odd","scope":["openid","a.read"],' + held + ',"autoapprove":true,' +
             kept + "}"),
            # A flag that sets a member the server sent in another form replaces it.
            (("--autoapprove", "openid"),
             '{"client_id":"odd","scope":["openid"],' + held + ',"autoapprove":["openid"],' +
             kept + "}"),
        ]
        for flags, body in cases:
            with self.subTest(flags=flags):
                self.server.add_client("odd", scope=["openid"], autoapprove=True,
                                       allowedproviders=["uaa", "ldap"],
                                       **{"x-custom": {"n": [1, None]}})
                self.server.clear()
                run = self.zorvit("uaa", "client", "update", "odd", *flags)
                self.assertEqual((run.stderr, run.status), ("", 0), run.stdout)
                [put] = self.server.requests_to("/oauth/clients/odd", "PUT")
                self.assertEqual(put.body, body)
        # The server holds what it held, with the change.
        self.assertEqual(self.server.clients["odd"]["allowedproviders"], ["uaa", "ldap"])

    def test_update_of_a_missing_client_writes_nothing(self):
        run = self.zorvit("uaa", "client", "update", "ghost", "--name", "x")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Checking if client ghost exists on service instance uaa-one\n"
                          "FAILED\nClient ghost not found.\n", "", 1))
        self.assertEqual(self.scim_requests(), [("GET", "/oauth/clients/ghost", "")])

    def test_update_with_a_word_as_validity_writes_nothing(self):
        self.add_app()
        run = self.zorvit("uaa", "client", "update", "app", "--refresh_token_validity", "1h")
        self.assertEqual(run.stdout,
                         "Checking if client app exists on service instance uaa-one\nOK\n"
                         "FAILED\nInvalid value. \"1h\" is not a whole number\n")
        self.assertEqual(self.server.requests_to("/oauth/clients/app", "PUT"), [])

    # --- delete ---------------------------------------------------------------------

    def test_delete_removes_the_registration(self):
        self.add_app()
        run = self.zorvit("uaa", "client", "delete", "app")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Deleting client app on service instance uaa-one\nOK\n", "", 0))
        self.assertEqual(self.scim_requests(), [("DELETE", "/oauth/clients/app", "")])
        self.assertNotIn("app", self.server.clients)

    def test_delete_of_a_missing_client_shows_the_servers_status(self):
        # The server answers a client it does not hold with a bare 404.
        run = self.zorvit("uaa", "client", "delete", "ghost")
        self.assertEqual((run.stdout, run.stderr, run.status),
                         ("Deleting client ghost on service instance uaa-one\nFAILED\n"
                          "Invalid status response: 404\n", "", 1))

    # --- common steps ---------------------------------------------------------------

    def test_scim_error_answers(self):
        cases = [
            ({"status": 401, "body": {"error": "unauthorized", "error_description": "Bad token"}},
             "Invalid status response: 401. Bad token"),
            ({"status": 403, "body": "{}"}, "Invalid status response: 403. "),
            ({"status": 500, "body": "<html>oops</html>", "content_type": "text/html"},
             "Invalid status response: 500"),
        ]
        for injection, message in cases:
            with self.subTest(message=message):
                self.server.clear()
                self.server.inject("/oauth/clients", **injection)
                run = self.zorvit("uaa", "clients")
                self.assertEqual((run.stdout, run.status), (f"FAILED\n{message}\n", 1))

    def test_argument_check(self):
        self.assert_usage_errors(("client", words) for words in (
            ["create"], ["create", "a", "b"], ["get"], ["update", "a", "b"], ["delete"],
            ["d", "a", "b"]))

    def test_without_a_current_target_or_context(self):
        cases = [
            ("no uaac.json", None, NO_TARGET),
            ("no current target", [self.target(current=False)], NO_TARGET),
            ("no current context",
             [self.target(contexts={"admin": {"client_id": "admin", "access_token": "t"}})],
             NO_CONTEXT),
        ]
        for name, targets, message in cases:
            with self.subTest(name):
                path = self.home / ".zorvit" / "uaac.json"
                if targets is None:
                    path.unlink(missing_ok=True)
                else:
                    self.write_targets(targets)
                for words in (["clients"], ["client", "create", "x"], ["client", "get", "x"],
                              ["client", "update", "x"], ["client", "delete", "x"]):
                    run = self.zorvit("uaa", *words)
                    self.assertEqual((run.stdout, run.stderr, run.status),
                                     (f"FAILED\n{message}\n", "", 1), words)
        self.assertEqual(self.server.requests, [])

    def test_the_targets_trust_settings_are_used(self):
        missing = str(self.tmp / "missing.pem")
        url = f"{self.server.url}/oauth/clients?count=100"
        cases = [
            ({"ca_cert": missing},
             f"FAILED\nCannot read the CA certificate file {missing}: No such file or directory\n"),
            ({"ca_cert": ""}, f'FAILED\nGet "{url}": SSL certificate problem: '
                              'unable to get local issuer certificate\n'),
            ({"ca_cert": missing, "skip_ssl_validation": True}, indented([ADMIN])),
        ]
        for fields, stdout in cases:
            with self.subTest(fields=fields):
                self.write_targets([self.target(**fields)])
                self.assertEqual(self.zorvit("uaa", "clients").stdout, stdout)

    def test_completion(self):
        create_flags = ("--name\n--scope\n--authorized_grant_types\n--authorities\n"
                        "--access_token_validity\n--refresh_token_validity\n--redirect_uri\n"
                        "--autoapprove\n--signup_redirect_url\n")
        cases = [
            (["clients"], "--start\n--count\n--filter\n--attributes\n--sort-by\n--order\n"),
            (["clients", "--count", "5"], "--start\n--filter\n--attributes\n--sort-by\n--order\n"),
            (["client", "create"], "Enter: CLIENT_ID\n_\n"),
            (["client", "create", "app"], create_flags + "--secret\n-s\n"),
            (["client", "c", "app", "-s", "x", "--name", "n"], create_flags[7:]),
            (["client", "update"], "Enter: CLIENT_ID\n_\n"),
            (["client", "update", "app"], create_flags),
            (["client", "get"], "Enter: CLIENT_ID\n_\n"),
            (["client", "get", "app"], ""),
            (["client", "delete"], "Enter: CLIENT_ID\n_\n"),
            (["client", "delete", "app"], ""),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                run = self.zorvit("uaa", *words, "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), (expected, "", 0))
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.cf_args(), [])


if __name__ == "__main__":
    unittest.main()
