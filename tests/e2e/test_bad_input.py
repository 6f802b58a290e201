"""Damaged files everywhere the binary reads them (its own and cf's), a
missing cf and a configuration directory that cannot be written (the
answers of cf and of a UAA server: test_bad_answers). Each run must end with zorvit's
message or silence and a sensible status, never the crash report, and must
leave every stored file as it was (or, for a cache list, valid again)."""
import json
import unittest

import uaa_scim_fixture
from bad_input import (DAMAGED, FUTURE, PANIC, BadInputTestCase, running_as_root, snapshot,
                       stray_temporary_files)


class StoredFilesTest(BadInputTestCase):

    def test_cf_config(self):
        table = DAMAGED + [
            ("target of the wrong type", b'{"Target": 5, "AccessToken": "bearer x"}'),
            ("org fields of the wrong type", b'{"Target": "https://a", "OrganizationFields": "o"}'),
            ("a token that is no JWT", b'{"Target": "https://a", "AccessToken": "bearer junk"}'),
            ("a token of bad base64", b'{"Target": "https://a", "AccessToken": "bearer a.!!!.c"}'),
        ]
        # A file that reads as JSON of the right shape but holds no usable token
        # fails on the token; anything else fails as an invalid file.
        bad_token = ("null", "out-of-range numbers", "very large", "a token that is no JWT",
                     "a token of bad base64")
        for kind, content in table:
            with self.subTest(kind):
                self.write(self.config_file, content)
                before = snapshot(self.home)
                reason = ("The CF Config file has an invalid access token: " if kind in bad_token
                          else "The CF Config file is invalid: ") + str(self.config_file)
                for args in (("cache", "update"), ("service-info", "asset-one")):
                    run = self.zorvit(*args)
                    self.assert_sensible(run, 1)
                    self.assertEqual(run.stdout, "FAILED\n" + reason + "\n")
                # Completion says why on standard error only.
                run = self.zorvit("cf", "push", "--generate-bash-completion")
                self.assertEqual((run.stdout, run.stderr, run.status), ("", reason + "\n", 1))
                self.assert_kept(before)

    def test_cf_config_that_is_a_directory(self):
        self.config_file.unlink()
        self.config_file.mkdir()
        before = snapshot(self.home)
        # An unreadable file is no file: nobody is logged in, and cf is asked as it is.
        self.assert_sensible(self.zorvit("cache", "update"), 0)
        run = self.zorvit("service-info", "asset-one")
        self.assert_sensible(run, 1)
        self.assertEqual(run.stdout, "FAILED\nUnique service instance asset-one not found\n")
        self.assert_kept(before)

    def test_targets_file(self):
        table = DAMAGED + [
            ("url of the wrong type", b'[{"url": 5, "current": true}]'),
            ("contexts as a list", b'[{"url": "https://u", "current": true, "contexts": []}]'),
            ("scope as a text", b'[{"url": "https://u", "current": true, '
                                b'"contexts": {"a": {"scope": "x", "current": true}}}]'),
            ("current as a text", b'[{"url": "https://u", "current": "yes"}]'),
        ]
        for kind, content in table:
            with self.subTest(kind):
                self.write(self.zorvit_dir / "uaac.json", content)
                before = snapshot(self.home)
                run = self.zorvit("uaa", "targets")
                self.assert_sensible(run, 0)
                self.assertEqual(run.stdout, "No UAA targets\n")
                run = self.zorvit("uaa", "target")
                self.assertEqual((run.stdout, run.status), ("No UAA target set\n", 0))
                run = self.zorvit("uaa", "clients")
                self.assertEqual(run.stdout, "FAILED\n" + uaa_scim_fixture.NO_TARGET + "\n")
                self.assert_sensible(run, 1)
                self.assert_kept(before)

    def test_cache_config(self):
        table = DAMAGED + [
            ("timeouts as a list", b'{"timeouts": [1, 2]}'),
            ("a time-out as a text", b'{"timeouts": {"apps": "60"}}'),
            ("a time-out with a fraction", b'{"timeouts": {"apps": 1.5}}'),
            ("a time-out beyond range", b'{"timeouts": {"apps": 1e999}}'),
            ("a time-out beyond 64 bits", b'{"timeouts": {"apps": 99999999999999999999}}'),
        ]
        for kind, content in table:
            with self.subTest(kind):
                self.write(self.zorvit_dir / "cache_config", content)
                before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                run = self.zorvit("cache", "config", "all-timeouts")
                self.assert_sensible(run, 0)
                # The defaults stand.
                self.assertIn("apps", run.stdout)
                self.assertEqual(self.complete_apps(), ("app1\napp2\n", 0))
                self.assert_kept(before, skip=(".zorvit/cf_lookup",))

    def test_cache_list(self):
        table = DAMAGED + [
            ("items as a number", f'{{"Items": 5, "Expires": "{FUTURE}"}}'.encode()),
            ("a name as a number", f'{{"Items": [{{"Name": 5}}], "Expires": "{FUTURE}"}}'.encode()),
            ("expiry as garbage", b'{"Items": [], "Expires": "tomorrow"}'),
            ("expiry beyond range", b'{"Items": [], "Expires": "99999-01-01T00:00:00Z"}'),
            ("expiry as a number", b'{"Items": [], "Expires": 1e999}'),
        ]
        for kind, content in table:
            with self.subTest(kind):
                self.write(self.apps_file, content)
                before = snapshot(self.home, skip=(".zorvit/cf_lookup",))
                self.assertEqual(self.complete_apps(), ("app1\napp2\n", 0))
                # Refilled from the Cloud Controller.
                entry = json.loads(self.apps_file.read_text())
                self.assertEqual([i["Name"] for i in entry["Items"]], ["app1", "app2"])
                self.assert_kept(before, skip=(".zorvit/cf_lookup",))

    def test_cache_list_that_is_a_directory(self):
        self.apps_file.mkdir(parents=True)
        self.assertEqual(self.complete_apps(), ("app1\napp2\n", 0))


class EnvironmentTest(BadInputTestCase):

    def test_cf_missing_from_the_path(self):
        empty = self.tmp / "empty-bin"
        empty.mkdir()
        env = {"PATH": str(empty)}
        before = snapshot(self.home)
        cases = [
            (("cf", "apps"), 1),
            (("apps",), 1),
            (("service-info", "asset-one"), 1),
            (("cache", "update"), 0),
            (("login", "--us-west", "-u", "u", "-p", "p", "-o", "o", "-s", "s"), 1),
        ]
        for args, status in cases:
            with self.subTest(" ".join(args)):
                run = self.zorvit(*args, env=env)
                self.assertNotIn(PANIC, run.stdout + run.stderr)
                self.assertEqual(run.status, status, run.stdout + run.stderr)
        # Completion still offers push's flags, but no app names.
        run = self.zorvit("cf", "push", "--generate-bash-completion", env=env)
        self.assertNotIn(PANIC, run.stdout + run.stderr)
        self.assertIn("-f\n", run.stdout)
        self.assertNotIn("app1", run.stdout)
        self.assert_kept(before, skip=(".zorvit/cf_lookup",))

    def test_configuration_directory_that_is_a_file(self):
        # Works as root too: no permission bits are involved.
        self.zorvit_dir.rmdir() if self.zorvit_dir.exists() else None
        self.zorvit_dir.write_bytes(b"not a directory")
        before = snapshot(self.home)
        self.assertEqual(self.complete_apps(), ("app1\napp2\n", 0))
        run = self.zorvit("cache", "config", "apps-timeout", "100")
        self.assert_sensible(run, 0)
        self.assert_sensible(self.zorvit("uaa", "targets"), 0)
        self.assert_sensible(self.zorvit("cache", "clear", "--all"), 0)
        self.assertEqual(snapshot(self.home), before)

    def test_stored_files_that_are_directories(self):
        for name in ("uaac.json", "cache_config", "cf_lookup"):
            (self.zorvit_dir / name).mkdir(parents=True, exist_ok=True)
            if name != "cf_lookup":
                (self.zorvit_dir / name / "keep").write_text("x")
        (self.zorvit_dir / "cf_lookup").rmdir()
        (self.zorvit_dir / "cf_lookup").write_text("a file")
        before = snapshot(self.home)
        self.assertEqual(self.complete_apps(), ("app1\napp2\n", 0))
        self.assert_sensible(self.zorvit("cache", "config", "apps-timeout", "100"), 0)
        self.assert_sensible(self.zorvit("uaa", "target", "1"), 0)
        self.assertEqual(snapshot(self.home), before)
        self.assertEqual(stray_temporary_files(self.zorvit_dir), [])

    @unittest.skipIf(running_as_root(), "permission bits do not stop root")
    def test_read_only_configuration_directory(self):
        self.write(self.zorvit_dir / "uaac.json", b"[]")
        self.write(self.zorvit_dir / "cache_config", b'{"timeouts":{"orgs":100}}')
        self.zorvit_dir.chmod(0o500)
        self.addCleanup(self.zorvit_dir.chmod, 0o700)
        before = snapshot(self.home)
        self.assertEqual(self.complete_apps(), ("app1\napp2\n", 0))
        self.assert_sensible(self.zorvit("cache", "config", "apps-timeout", "100"), 0)
        self.assert_sensible(self.zorvit("uaa", "target", "1"), 0)
        self.assertEqual(snapshot(self.home), before)


if __name__ == "__main__":
    unittest.main()
