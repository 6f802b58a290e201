"""The UAA client library against the fake UAA server over real TLS, through
the uaa_driver test program: trust settings, the server probe, token requests
and the SCIM operations, asserted on what the server received."""
import base64
import http.client
import json
import os
import select
import socket
import socketserver
import subprocess
import ssl
import tempfile
import threading
import unittest

import harness  # noqa: F401  (puts the fakes on the import path)
import uaa_server

DRIVER = str(harness.DRIVERS / "uaa_driver")
_PROXY_VARIABLES = {"HTTPS_PROXY", "HTTP_PROXY", "NO_PROXY", "https_proxy", "http_proxy",
                    "no_proxy", "ALL_PROXY", "all_proxy"}
TOKEN_JSON = {"access_token": "a.b.c", "token_type": "bearer", "refresh_token": "r"}


class ConnectProxy(socketserver.ThreadingTCPServer):
    """An HTTP proxy on 127.0.0.1 that records each CONNECT target and tunnels
    every one of them to the fake UAA server, whatever host it names."""
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, upstream_port: int):
        self.upstream_port = upstream_port
        self.targets = []
        super().__init__(("127.0.0.1", 0), _TunnelHandler)
        threading.Thread(target=self.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server_address[1]}"

    def stop(self):
        self.shutdown()
        self.server_close()


class _TunnelHandler(socketserver.BaseRequestHandler):
    def handle(self):
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.request.recv(4096)
            if not chunk:
                return
            head += chunk
        method, target, _ = head.split(b"\r\n")[0].decode().split(" ")
        self.server.targets.append(f"{method} {target}")
        with socket.create_connection(("127.0.0.1", self.server.upstream_port)) as upstream:
            self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            ends = [self.request, upstream]
            while True:
                readable, _, _ = select.select(ends, [], [], 30)
                if not readable:
                    return
                for end in readable:
                    data = end.recv(65536)
                    if not data:
                        return
                    (upstream if end is self.request else self.request).sendall(data)


class UaaLibraryTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.server = uaa_server.FakeUaa().start()
        self.addCleanup(self.server.stop)
        self.server.add_client("admin", "adminsecret", scope=["openid", "scim.me"],
                               authorities=["clients.admin", "scim.read", "scim.write"])
        self.url = self.server.url
        self.tmp = tempfile.mkdtemp(prefix="zorvit-uaa-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.tmp])
        self.env = {k: v for k, v in os.environ.items() if k not in _PROXY_VARIABLES}

    def driver(self, *args, ca=True):
        """Runs the driver (trusting the test CA unless told otherwise); gives
        its exit status and its output without the final line break."""
        options = ["--ca", self.server.ca_file] if ca is True else list(ca or [])
        result = subprocess.run([DRIVER, *options, *args], env=self.env, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(result.stderr, "", result.stderr)
        return result.returncode, result.stdout.rstrip("\n")

    def admin_token(self) -> list:
        return ["--ca", self.server.ca_file, "--token", "bearer",
                self.server.issue_token("admin", scopes=["clients.admin", "scim.read"])]

    def scim(self, *args):
        return self.driver(*args, ca=self.admin_token())

    def only_request(self):
        self.assertEqual(len(self.server.requests), 1, self.server.requests)
        return self.server.requests[0]

    # --- Trust ------------------------------------------------------------------

    def test_trust_settings(self):
        other_ca = self.server.certs.other_ca_file
        cases = [
            ("CA file of the server's CA", ["--ca", self.server.ca_file], True),
            ("system roots only", [], False),
            ("CA file of another CA", ["--ca", other_ca], False),
            ("skipped verification, no CA file", ["--skip-ssl"], True),
            ("skipped verification, missing CA file",
             ["--skip-ssl", "--ca", "/no/such/ca.pem"], True),
        ]
        for name, options, accepted in cases:
            with self.subTest(name):
                self.server.clear()
                status, out = self.driver("server", self.url, ca=options)
                if accepted:
                    self.assertEqual((status, out), (0, "ok"))
                    self.assertEqual(len(self.server.requests), 1)
                else:
                    self.assertEqual(status, 1)
                    self.assertTrue(out.startswith(f'error: Get "{self.url}/login": '), out)
                    self.assertIn("certificate", out)
                    self.assertEqual(self.server.requests, [])

    def test_unreadable_ca_file_stops_before_any_request(self):
        empty_dir = tempfile.mkdtemp(dir=self.tmp)
        for ca_file in ("/no/such/ca.pem", empty_dir):
            for operation in (["server", self.url],
                              ["client-credentials", self.url, "admin", "adminsecret"],
                              ["get-clients", self.url, "0", "100"]):
                with self.subTest(ca_file=ca_file, operation=operation[0]):
                    status, out = self.driver(*operation, ca=["--ca", ca_file])
                    self.assertEqual(status, 1)
                    prefix = f"error: Cannot read the CA certificate file {ca_file}: "
                    self.assertTrue(out.startswith(prefix), out)
        self.assertEqual(self.server.requests, [])
        self.assertEqual(self.server.handshake_failures, 0)

    def test_ca_file_without_certificates_fails_at_the_request(self):
        no_certs = os.path.join(self.tmp, "empty.pem")
        with open(no_certs, "w") as f:
            f.write("no certificate here\n")
        status, out = self.driver("server", self.url, ca=["--ca", no_certs])
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(f'error: Get "{self.url}/login": '), out)
        self.assertEqual(self.server.requests, [])

    # --- Server probe -----------------------------------------------------------

    def test_probe_statuses(self):
        for code, expected in [(200, "ok"), (302, "ok"), (399, "ok"),
                               (400, "error: Invalid status response: 400"),
                               (503, "error: Invalid status response: 503")]:
            with self.subTest(code=code):
                self.server.clear()
                self.server.inject("/login", status=code, body="<html>whatever</html>",
                                   content_type="text/html")
                status, out = self.driver("server", self.url)
                self.assertEqual((status, out), (0 if expected == "ok" else 1, expected))
        request = self.only_request()
        self.assertEqual((request.method, request.path, request.query, request.body),
                         ("GET", "/login", "", ""))
        self.assertEqual(request.header("Accept"), "application/json")
        self.assertIsNone(request.header("Authorization"))

    def test_probe_of_base_url_with_trailing_slash(self):
        self.assertEqual(self.driver("server", self.url + "/"), (0, "ok"))
        self.assertEqual(self.only_request().path, "//login")

    def test_transport_error_passes_unchanged(self):
        self.server.stop()
        status, out = self.driver("server", self.url)
        self.assertEqual(status, 1)
        self.assertTrue(out.startswith(f'error: Get "{self.url}/login": '), out)

    def test_proxy_from_the_environment(self):
        proxy = ConnectProxy(self.server.port)
        self.addCleanup(proxy.stop)
        # Connecting to 0.0.0.0 reaches this host without being a loopback
        # address, which never goes through a proxy.
        url = f"https://0.0.0.0:{self.server.port}"
        cases = [
            ("HTTPS_PROXY", {"HTTPS_PROXY": proxy.url}, True),
            ("https_proxy", {"https_proxy": proxy.url}, True),
            ("HTTP_PROXY as fallback", {"HTTP_PROXY": proxy.url}, True),
            ("NO_PROXY", {"HTTPS_PROXY": proxy.url, "NO_PROXY": "other.test, 0.0.0.0"}, False),
            ("no_proxy", {"https_proxy": proxy.url, "no_proxy": "0.0.0.0/8"}, False),
            ("upper-case NO_PROXY first", {"HTTPS_PROXY": proxy.url, "NO_PROXY": "other.test",
                                           "no_proxy": "0.0.0.0"}, True),
            ("ALL_PROXY is not read", {"ALL_PROXY": proxy.url}, False),
        ]
        for name, variables, proxied in cases:
            with self.subTest(name):
                self.env = {k: v for k, v in os.environ.items() if k not in _PROXY_VARIABLES}
                self.env.update(variables)
                proxy.targets.clear()
                self.server.clear()
                self.assertEqual(self.driver("server", url, ca=["--skip-ssl"]), (0, "ok"))
                self.assertEqual(proxy.targets,
                                 [f"CONNECT 0.0.0.0:{self.server.port}"] if proxied else [])
                self.assertEqual(self.only_request().header("Host"), f"0.0.0.0:{self.server.port}")

    # --- Token requests ---------------------------------------------------------

    def test_form_fields_order_and_encoding(self):
        self.server.inject("/oauth/token", body=TOKEN_JSON)
        cases = [
            (["client-credentials", self.url, "admin", "adminsecret"],
             "grant_type=client_credentials"),
            (["client-credentials", self.url, "admin", "adminsecret", "s2", "s1"],
             "grant_type=client_credentials&scope=s2&scope=s1"),
            (["password", self.url, "admin", "adminsecret", "bob@x", "p w&+=x", "openid", "a b&c"],
             "grant_type=password&password=p+w%26%2B%3Dx&scope=openid&scope=a+b%26c"
             "&username=bob%40x"),
            (["request-token", self.url, "admin", "adminsecret", "zeta=z", "alpha=2", "alpha=1",
              "scope=replaced", "--scope=s.1", "--scope=s~2"],
             "alpha=2&alpha=1&scope=s.1&scope=s~2&zeta=z"),
        ]
        for args, body in cases:
            with self.subTest(args[0]):
                self.server.requests.clear()
                status, _ = self.driver(*args)
                self.assertEqual(status, 0)
                request = self.only_request()
                self.assertEqual((request.method, request.path, request.body),
                                 ("POST", "/oauth/token", body))
                self.assertEqual(request.header("Content-Type"),
                                 "application/x-www-form-urlencoded")
                self.assertEqual(request.header("Accept"), "application/json")
                self.assertEqual(request.header("Content-Length"), str(len(body)))
                self.assertEqual(request.header("Authorization"),
                                 "Basic " + base64.b64encode(b"admin:adminsecret").decode())

    def test_client_credentials_joined_as_they_are(self):
        self.server.inject("/oauth/token", body=TOKEN_JSON)
        self.driver("client-credentials", self.url, "id:1 é", "s%3A+")
        self.assertEqual(self.only_request().header("Authorization"),
                         "Basic " + base64.b64encode("id:1 é:s%3A+".encode()).decode())

    def test_grants_against_the_server(self):
        self.server.add_user("bob", "bob's secret")
        status, out = self.driver("client-credentials", self.url, "admin", "adminsecret")
        self.assertEqual(status, 0, out)
        token = json.loads(out)
        self.assertEqual(
            (token["token_type"], token["refresh_token"], token["present"], token["valid"]),
            ("bearer", "", False, False))
        self.assertEqual(token["authorization"], "bearer " + token["access_token"])

        status, out = self.driver("password", self.url, "admin", "adminsecret",
                                  "bob", "bob's secret")
        self.assertEqual(status, 0, out)
        token = json.loads(out)
        self.assertTrue(token["present"] and token["valid"], token)
        status, out = self.driver("claims", token["access_token"])
        claims = json.loads(out)
        self.assertEqual(
            (claims["user_name"], claims["client_id"], claims["scope"], claims["valid"]),
            ("bob", "admin", ["openid", "scim.me"], "ok"))

        self.assertEqual(self.driver("password", self.url, "admin", "adminsecret", "bob", "wrong"),
                         (1, "error: Invalid status response: 401"))
        self.assertEqual(self.driver("client-credentials", self.url, "admin", "wrong"),
                         (1, "error: Invalid status response: 401"))

    def test_token_answers(self):
        json_type = "application/json;charset=UTF-8"
        cases = [
            ("charset parameter",
             dict(body=TOKEN_JSON, content_type="application/json; charset=utf-8"),
             '{"token_type":"bearer","access_token":"a.b.c","refresh_token":"r",'
             '"present":true,"valid":false,"authorization":"bearer a.b.c"}'),
            ("empty object", dict(body={}, content_type=json_type),
             '{"token_type":"","access_token":"","refresh_token":"",'
             '"present":false,"valid":false,"authorization":" "}'),
            ("plain text", dict(body=json.dumps(TOKEN_JSON), content_type="text/plain"),
             "error: Invalid response content type."),
            ("no content type", dict(body=json.dumps(TOKEN_JSON), content_type=None),
             "error: Invalid response content type."),
            ("upper-case type", dict(body=TOKEN_JSON, content_type="Application/JSON"),
             "error: Invalid response content type."),
            ("no content", dict(status=204, content_type=json_type),
             "error: Invalid response content type."),
            ("refusal", dict(status=401, body={"error": "unauthorized"}, content_type=json_type),
             "error: Invalid status response: 401"),
            ("not JSON", dict(body="<html/>", content_type=json_type),
             "error: Invalid response content."),
            ("wrong member type", dict(body={"access_token": 5}, content_type=json_type),
             "error: Invalid response content."),
            ("cut short", dict(body='{"access_token":', content_type=json_type, truncated=True),
             "error: Failed to read response body."),
        ]
        for name, answer, expected in cases:
            with self.subTest(name):
                self.server.clear()
                self.server.inject("/oauth/token", **answer)
                status, out = self.driver("client-credentials", self.url, "admin", "adminsecret")
                self.assertEqual((status, out),
                                 (1 if expected.startswith("error:") else 0, expected))
        self.assertEqual(self.driver("claims", ""),
                         (1, "error: Token contains invalid number of segments"))

    # --- SCIM -------------------------------------------------------------------

    def test_paging_queries(self):
        for name in ("c1", "c2", "c3"):
            self.server.add_client(name, "s")
        cases = [((0, 100), "count=100", ["admin", "c1", "c2", "c3"]),
                 ((2, 2), "startIndex=2&count=2", ["c1", "c2"]),
                 ((0, 0), "", ["admin", "c1", "c2", "c3"]),
                 ((3, 0), "startIndex=3", ["c2", "c3"])]
        for (start, count), query, ids in cases:
            with self.subTest(query=query):
                self.server.clear()
                status, out = self.scim("get-clients", self.url, str(start), str(count))
                self.assertEqual(status, 0, out)
                self.assertEqual([c["client_id"] for c in json.loads(out)], ids)
                request = self.only_request()
                self.assertEqual((request.method, request.path, request.query),
                                 ("GET", "/oauth/clients", query))
        self.server.clear()
        self.scim("get-users", self.url, "11", "10")
        self.assertEqual((self.only_request().path, self.only_request().query),
                         ("/Users", "startIndex=11&count=10"))

    def test_list_answers(self):
        for body, expected in [({"resources": []}, "[]"), ({"totalResults": 0}, "null"),
                               ("not json", "null"), ({"resources": {"a": 1}}, "null"),
                               ({"resources": [{"client_id": "x"}, "odd"]},
                                '[{"client_id":"x"},{}]')]:
            with self.subTest(body=body):
                self.server.clear()
                self.server.inject("/oauth/clients", body=body)
                self.assertEqual(self.scim("get-clients", self.url, "0", "100"), (0, expected))

    def test_not_found_rules(self):
        self.assertEqual(self.scim("get-client", self.url, "nope"), (0, "none"))
        self.assertEqual(self.scim("get-user", self.url, "nobody"), (0, "none"))
        # A client the server does not hold is a 404 without a body.
        self.assertEqual(self.scim("delete-client", self.url, "nope"),
                         (1, "error: Invalid status response: 404"))
        self.assertEqual(self.scim("delete-user", self.url, "no-id"),
                         (1, "error: Invalid status response: 404. User no-id does not exist"))
        self.server.inject("/Users", status=404, body="<html>gone</html>", content_type="text/html")
        self.assertEqual(self.scim("get-user", self.url, "bob"), (0, "none"))
        self.server.clear()
        two = {"resources": [{"userName": "bob"}, {"userName": "bob"}]}
        self.server.inject("/Users", body=two)
        self.assertEqual(self.scim("get-user", self.url, "bob"), (0, "none"))

    def test_error_texts(self):
        cases = [
            ({"error": "x", "error_description": "Broken <here>"},
             "error: Invalid status response: 500. Broken <here>"),
            ({}, "error: Invalid status response: 500. "),
            ({"error_description": 7}, "error: Invalid status response: 500"),
            ("<html><body>Internal error</body></html>", "error: Invalid status response: 500"),
            ("", "error: Invalid status response: 500"),
        ]
        for body, expected in cases:
            with self.subTest(body=body):
                self.server.clear()
                self.server.inject("/oauth/clients/c1", status=500, body=body)
                self.assertEqual(self.scim("get-client", self.url, "c1"), (1, expected))
        stale = ["--ca", self.server.ca_file, "--token", "bearer", "stale"]
        self.assertEqual(self.driver("get-clients", self.url, "0", "0", ca=stale),
                         (1, "error: Invalid status response: 401. "
                             "Full authentication is required to access this resource"))

    def test_user_name_filter(self):
        name = 'a "b\\c d'
        user = self.server.add_user(name, "pw")
        self.server.add_user('a "b', "pw")
        status, out = self.scim("get-user", self.url, name)
        self.assertEqual(status, 0, out)
        self.assertEqual(json.loads(out)["id"], user["id"])
        self.assertEqual(self.only_request().query, "filter=userName+eq+%22a+%5C%22b%5C%5Cc+d%22")

    def test_identifiers_are_one_path_segment(self):
        self.server.add_client("a/b c?d", "s")
        status, out = self.scim("get-client", self.url, "a/b c?d")
        self.assertEqual((status, json.loads(out)["client_id"]), (0, "a/b c?d"))
        self.assertEqual(self.only_request().path, "/oauth/clients/a%2Fb%20c%3Fd")

    def test_create_user_body_and_headers(self):
        status, out = self.scim("create-user", self.url, '{"userName":"u<1>","password":"p&q"}')
        self.assertEqual((status, out), (0, "ok"))
        request = self.only_request()
        self.assertEqual((request.method, request.path), ("POST", "/Users"))
        self.assertEqual(request.body, '{"id":"","meta":{},"userName":"u\\u003c1\\u003e",'
                                       '"password":"p\\u0026q","name":{}}')
        self.assertEqual(request.header("Content-Type"), "application/json")
        self.assertTrue(request.header("Authorization").startswith("bearer ey"))
        self.assertIsNone(request.header("Accept"))
        self.assertEqual(self.server.user_named("u<1>")["password"], "p&q")

    def test_put_user_sends_version(self):
        user = self.server.add_user("carol", "pw")
        user["meta"]["version"] = 3
        _, out = self.scim("get-user", self.url, "carol")
        record = json.loads(out)
        record["name"] = {"givenName": "Carol"}
        self.server.clear()
        self.assertEqual(self.scim("put-user", self.url, json.dumps(record)), (0, "ok"))
        request = self.only_request()
        self.assertEqual((request.method, request.path, request.header("If-Match")),
                         ("PUT", "/Users/" + user["id"], "3"))
        self.assertEqual(self.server.users[user["id"]]["name"], {"givenName": "Carol"})
        # The same record again carries a version the server has moved past.
        self.assertEqual(self.scim("put-user", self.url, json.dumps(record)),
                         (1, "error: Invalid status response: 409. Attempt to update a user "
                             f"({user['id']}) with wrong version: expected=4 but found=3"))

    def test_client_writes(self):
        client = ('{"client_id":"app","client_secret":"s","name":"A&B","scope":["x.read",""],'
                  '"authorized_grant_types":["client_credentials"],"access_token_validity":3600,'
                  '"autoapprove":true}')
        self.assertEqual(self.scim("create-client", self.url, client), (0, "ok"))
        self.assertEqual(self.server.requests[-1].body,
                         '{"client_id":"app","client_secret":"s","name":"A\\u0026B",'
                         '"scope":["x.read",""],"authorized_grant_types":["client_credentials"],'
                         '"access_token_validity":3600,"autoapprove":true}')
        self.assertEqual(self.scim("create-client", self.url, client),
                         (1, "error: Invalid status response: 409. Client already exists: app"))
        self.assertEqual(self.scim("put-client", self.url, '{"client_id":"app","name":"New"}'),
                         (0, "ok"))
        request = self.server.requests[-1]
        self.assertEqual((request.method, request.path, request.body),
                         ("PUT", "/oauth/clients/app", '{"client_id":"app","name":"New"}'))
        self.assertEqual(self.server.clients["app"]["name"], "New")
        self.assertEqual(self.scim("delete-client", self.url, "app"), (0, "ok"))
        self.assertNotIn("app", self.server.clients)

    def test_lenient_reading_of_records(self):
        self.server.inject("/Users", body={"resources": [{
            "ID": "u1", "userName": "bob", "groups": [{"display": "g1"}, {"display": "g2"}],
            "meta": {"version": "3"}, "emails": ["odd", {"value": "b@x", "primary": True}],
            "active": "yes", "verified": True}]})
        self.assertEqual(self.scim("get-user", self.url, "bob"),
                         (0, '{"id":"u1","meta":{},"userName":"bob","name":{},'
                             '"emails":[{},{"value":"b@x","primary":true}],"groups":["",""],'
                             '"verified":true}'))

    def test_request_header_rules(self):
        args = ["request", self.url, "GET", "/Users?count=1",
                "--header=authorization:Basic evil", "--header=X-Extra:1"]
        status, _ = self.scim(*args)
        self.assertEqual(status, 0)
        request = self.only_request()
        self.assertTrue(request.header("Authorization").startswith("bearer "))
        self.assertEqual([n for n, _ in request.headers if n.lower() == "authorization"],
                         ["Authorization"])
        self.assertEqual(request.header("X-Extra"), "1")
        self.assertIsNone(request.header("Content-Type"))
        self.assertIsNone(request.header("Accept"))

        self.server.clear()
        status, out = self.scim("request", self.url, "POST", "/Users", '--body={"userName":"z"}',
                                "--header=Content-Type:text/plain")
        self.assertEqual(status, 0, out)
        self.assertTrue(out.startswith("status: 201\nbody: {"), out)
        self.assertEqual(self.only_request().header("Content-Type"), "application/json")


class FakeUaaAnswersTest(unittest.TestCase):
    """The fake UAA's own answers, as the public UAA server gives them: the
    ones a client finds hardest (pages, defaults, bare 404s, refusals)."""
    maxDiff = None

    def setUp(self):
        self.server = uaa_server.FakeUaa().start()
        self.addCleanup(self.server.stop)
        self.token = self.server.issue_token("admin", scopes=["scim.write"])

    def send(self, method: str, path: str, body=None, token=None, **headers):
        """Gives the status, the headers and the decoded body (None when empty)."""
        context = ssl.create_default_context(cafile=self.server.ca_file)
        connection = http.client.HTTPSConnection("127.0.0.1", self.server.port, context=context)
        self.addCleanup(connection.close)
        headers["Authorization"] = "bearer " + (token or self.token)
        data = None if body is None else json.dumps(body)
        if data is not None:
            headers["Content-Type"] = "application/json"
        connection.request(method, path, data, headers)
        answer = connection.getresponse()
        text = answer.read().decode()
        return answer.status, answer, json.loads(text) if text else None

    def test_lists_come_in_pages(self):
        for n in range(7):
            self.server.add_user(f"u{n}", "pw")
        self.server.max_count = 3
        cases = [
            ("", 1, 3, ["u0", "u1", "u2"]),
            ("?startIndex=3&count=2", 3, 2, ["u2", "u3"]),
            ("?startIndex=6&count=100", 6, 3, ["u5", "u6"]),
            ("?startIndex=8", 8, 3, []),
            ("?startIndex=0&count=1", 1, 1, ["u0"]),
            ("?startIndex=-4&count=1", 1, 1, ["u0"]),
        ]
        for query, start, per_page, names in cases:
            with self.subTest(query=query):
                status, _, page = self.send("GET", "/Users" + query)
                self.assertEqual(status, 200)
                self.assertEqual((page["startIndex"], page["itemsPerPage"], page["totalResults"],
                                  [u["userName"] for u in page["resources"]]),
                                 (start, per_page, 7, names))

    def test_clients_and_groups_pages(self):
        for client_id in ("c", "a", "b"):
            self.server.add_client(client_id, "s")
        self.server.add_group("g1")
        cases = [
            # Clients by id; their itemsPerPage is no more than the number of clients.
            ("/oauth/clients", 200, (1, 3, ["a", "b", "c"])),
            ("/oauth/clients?startIndex=2&count=1", 200, (2, 1, ["b"])),
            ("/oauth/clients?startIndex=0", 500, None),
            ("/Groups?startIndex=5", 200, (5, 100, [])),
            ("/Groups?startIndex=0", 500, None),
        ]
        for path, status, expected in cases:
            with self.subTest(path=path):
                answered, _, page = self.send("GET", path)
                self.assertEqual(answered, status)
                if expected:
                    key = "client_id" if "clients" in path else "displayName"
                    self.assertEqual((page["startIndex"], page["itemsPerPage"],
                                      [r[key] for r in page["resources"]]), expected)

    def test_a_user_put_replaces_the_record(self):
        user = self.server.add_user("alice", "pw", active=False, verified=False,
                                    externalId="ext-1", name={"givenName": "Alice"})
        path = "/Users/" + user["id"]
        status, _, written = self.send("PUT", path, {"userName": "alice", "name": {}},
                                       **{"If-Match": '"0"'})
        self.assertEqual(status, 200)
        self.assertEqual((written["active"], written["verified"], written.get("externalId"),
                          written["name"], written["meta"]["version"]),
                         (True, True, None, {}, 1))
        self.assertEqual(self.server.users[user["id"]]["password"], "pw")

    def test_user_writes_refused(self):
        user = self.server.add_user("alice", "pw")
        path = "/Users/" + user["id"]
        record = {"userName": "alice", "name": {}}

        def scim(status, error, text):
            return status, {"error": error, "message": text, "error_description": text}

        cases = [
            ("PUT", None, record, scim(400, "scim", "Missing If-Match for PUT")),
            ("PATCH", None, {"active": False}, scim(400, "scim", "Missing If-Match for PUT")),
            ("PUT", "W/1", record, scim(400, "scim", "Invalid version match header (should be "
                                                     "a version number): W/1")),
            ("PUT", "7", record, scim(409, "scim_resource_conflict",
                                      f"Attempt to update a user ({user['id']}) with wrong "
                                      "version: expected=0 but found=7")),
            ("PUT", "*", {"name": {}}, scim(400, "invalid_scim_resource",
                                            "A username must be provided.")),
            ("PUT", "*", {**record, "nick": "x"},
             scim(400, "scim", 'JSON parse error: unrecognized field "nick"')),
        ]
        for method, if_match, body, expected in cases:
            with self.subTest(method=method, if_match=if_match, body=body):
                headers = {} if if_match is None else {"If-Match": if_match}
                status, _, answer = self.send(method, path, body, **headers)
                self.assertEqual((status, answer), expected)
        self.assertEqual(self.server.users[user["id"]]["meta"]["version"], 0)

    def test_a_user_patch_merges_but_sets_left_out_states_true(self):
        user = self.server.add_user("alice", "pw", verified=False, name={"givenName": "A"})
        status, _, written = self.send("PATCH", "/Users/" + user["id"],
                                       {"active": False, "name": {"familyName": "L"}},
                                       **{"If-Match": "*"})
        self.assertEqual(status, 200)
        self.assertEqual((written["active"], written["verified"], written["name"]),
                         (False, True, {"givenName": "A", "familyName": "L"}))

    def test_a_client_put_merges(self):
        self.server.add_client("app", "s", scope=["openid"], authorities=["uaa.none"],
                               autoapprove=["openid"], access_token_validity=600,
                               allowedproviders=["uaa"], name="App")
        status, _, written = self.send("PUT", "/oauth/clients/app", {
            "client_id": "app", "scope": [], "authorities": ["x.read"],
            "allowedproviders": None})
        self.assertEqual(status, 200)
        self.assertEqual({k: written.get(k) for k in ("scope", "authorities", "autoapprove",
                                                       "access_token_validity",
                                                       "allowedproviders")},
                         {"scope": ["openid"], "authorities": ["x.read"],
                          "autoapprove": ["openid"], "access_token_validity": 600,
                          "allowedproviders": None})
        self.assertEqual(self.server.clients["app"]["client_secret"], "s")

    def test_a_client_it_does_not_hold_is_a_bare_404(self):
        # The secret endpoint turns away a token without a clients scope first.
        self.token = self.server.issue_token("admin", scopes=["scim.write", "clients.admin"])
        for method, path, body in [("GET", "/oauth/clients/nope", None),
                                   ("PUT", "/oauth/clients/nope", {"client_id": "nope"}),
                                   ("DELETE", "/oauth/clients/nope", None),
                                   ("PUT", "/oauth/clients/nope/secret",
                                    {"clientId": "nope", "secret": "s"})]:
            with self.subTest(method=method, path=path):
                status, answer, body = self.send(method, path, body)
                self.assertEqual((status, body, answer.getheader("Content-Type")),
                                 (404, None, None))

    def test_membership_refusals(self):
        alice = self.server.add_user("alice", "pw")
        group = self.server.add_group("readers", members=[alice["id"]])
        members = f"/Groups/{group['id']}/members"
        added = f"{alice['id']} is already part of the group: {group['id']}"
        missing = f"Member nobody does not exist in group {group['id']}"
        cases = [
            ("POST", members, {"origin": "uaa", "type": "USER", "value": alice["id"]},
             409, {"error": "member_already_exists", "message": added,
                   "error_description": added}),
            ("DELETE", members + "/nobody", None,
             404, {"error": "member_not_found", "message": missing,
                   "error_description": missing}),
        ]
        for method, path, body, status, expected in cases:
            with self.subTest(method=method):
                self.assertEqual(self.send(method, path, body)[::2], (status, expected))
        self.assertEqual(self.server.groups[group["id"]]["meta"]["version"], 0)

    def test_password_rules(self):
        alice = self.server.add_user("alice", "old")
        bob = self.server.add_user("bob", "bobs")
        as_alice = self.server.issue_token("app", alice, scopes=["openid"])
        as_admin_alice = self.server.issue_token("app", alice, scopes=["uaa.admin"])
        path = f"/Users/{alice['id']}/password"

        def refused(status, text):
            return status, {"error": "invalid_password", "message": text,
                            "error_description": text}

        cases = [
            ("same again", None, {"password": "old"}, refused(
                422, "Your new password cannot be the same as the old password.")),
            ("admin's own without the old", as_admin_alice, {"password": "new"}, refused(
                400, "Previous password is required even for admin")),
            ("user without the old", as_alice, {"password": "new"}, refused(
                400, "Previous password is required")),
            ("user, wrong old", as_alice, {"password": "new", "oldPassword": "bad"},
             (401, {"error": "unauthorized", "error_description": "Old password is incorrect"})),
            ("another user's", self.server.issue_token("app", bob, scopes=["openid"]),
             {"password": "new", "oldPassword": "bobs"}, refused(
                 400, "Not permitted to change another user's password")),
        ]
        for name, token, body, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.send("PUT", path, body, token=token)[::2], expected)
        self.assertEqual(self.server.users[alice["id"]]["password"], "old")
        self.assertEqual(self.send("PUT", path, {"password": "new"})[::2],
                         (200, {"status": "ok", "message": "password updated"}))

    def test_rate_limiter(self):
        self.server.limit_rate("/Users", times=1)
        status, answer, body = self.send("GET", "/Users")
        self.assertEqual((status, body), (429, {
            "error": "429 - Too Many Request - Request limited by Rate Limiter configuration: "
                     "Name: SCIM Type: CredentialsID"}))
        self.assertEqual(answer.getheader("Content-Type"), "application/json")
        self.assertIsNone(answer.getheader("Retry-After"))
        self.assertEqual(self.send("GET", "/Users")[0], 200)


if __name__ == "__main__":
    unittest.main()
