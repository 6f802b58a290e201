"""`zorvit cf ...`: the pass-through run, its completion from the lookup
cache, and the cache lists a successful run makes stale."""
import base64
import hashlib
import unittest

from harness import ZorvitTestCase, sample_cf_world

API = "https://api.example.com"
USER = "user@example.com"

CF_COMMANDS = [
    "-v", "-h", "--help",
    "apps", "a", "app", "push", "p", "scale", "delete", "d", "rename", "start", "st", "stop",
    "sp", "restart", "rs", "restage", "rg", "restart-app-instance", "events", "files", "f",
    "logs", "env", "e", "set-env", "se", "unset-env", "stacks", "stack", "copy-source",
    "create-app-manifest",
    "help", "version", "login", "l", "logout", "lo", "passwd", "pw", "target", "t", "api", "auth",
    "marketplace", "m", "services", "s", "service", "create-service", "cs", "update-service",
    "delete-service", "ds", "rename-service", "create-service-key", "csk", "service-keys", "sk",
    "service-key", "delete-service-key", "dsk", "bind-service", "bs", "unbind-service", "us",
    "create-user-provided-service", "cups", "update-user-provided-service", "uups",
]


def h(text: str) -> str:
    return base64.urlsafe_b64encode(hashlib.md5(text.encode()).digest()).decode().rstrip("=")


class CfTestCase(ZorvitTestCase):
    def setUp(self):
        super().setUp()
        self.use_cf_world(sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        self.space_dir = (self.home / ".zorvit" / "cf_lookup" / h(API) / h(USER) / h("org1") /
                          h("dev"))

    def complete(self, *words):
        run = self.zorvit("cf", *words, "--generate-bash-completion")
        self.assertEqual((run.stderr, run.status), ("", 0))
        return run.stdout.splitlines()


class CompletionTest(CfTestCase):
    def test_command_names(self):
        self.assertEqual(self.complete(), CF_COMMANDS)
        self.assertEqual(self.complete("unknown-command"), CF_COMMANDS)
        self.assertEqual(self.cf_calls(), [])

    def test_candidates(self):
        push_parameters = ["-b", "-c", "-d", "-i", "-k", "-m", "-n", "-p", "-s", "-t",
                           "--no-hostname", "--no-manifest", "--no-route", "--no-start",
                           "--random-route"]
        cases = [
            (("push",), ["app1", "app2"]),
            (("p",), ["app1", "app2"]),
            (("push", "-s"), ["cflinuxfs3", "cflinuxfs4"]),
            (("push", "myapp", "-f", "manifest.yml"), push_parameters),
            (("push", "-b"), []),
            (("target",), ["-o", "-s"]),
            (("target", "-o"), ["org1", "org2"]),
            (("target", "-o", "org1", "-s"), ["dev", "prod"]),
            (("target", "-o", "org2", "-s"), ["test"]),
            (("create-service", "zorvit-uaa"), ["Free", "Tiered"]),
            (("cs", "zorvit-uaa"), ["Free", "Tiered"]),
            (("cs",), ["zorvit-uaa", "zorvit-asset"]),
            (("bind-service", "app1"), ["uaa-one", "uaa-two", "asset-one"]),
            (("bind-service", "app1", "uaa-one"), ["-c"]),
            (("stacks", "x"), []),
            (("cups", "name"), ["-p", "-l"]),
            (("stack",), ["cflinuxfs3", "cflinuxfs4"]),
            (("logs", "app1"), ["--recent"]),
            (("logs", "app1", "--recent"), []),
        ]
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(self.complete(*words), expected)

    def test_warm_cache_starts_no_process(self):
        self.assertEqual(self.complete("push"), ["app1", "app2"])
        self.assertTrue((self.space_dir / "apps").exists())
        calls = len(self.cf_calls())
        self.assertEqual(self.complete("push"), ["app1", "app2"])
        self.assertEqual(len(self.cf_calls()), calls)

    def test_no_cache_asks_every_time(self):
        env = {"ZORVIT_NO_CACHE": "true"}
        for _ in range(2):
            run = self.zorvit("cf", "push", "--generate-bash-completion", env=env)
            self.assertEqual(run.stdout, "app1\napp2\n")
        self.assertEqual(len(self.cf_curl_calls()), 2)
        self.assertFalse((self.home / ".zorvit" / "cf_lookup").exists())

    def test_completion_word_inside_the_words_completes(self):
        # Through the fallback the marker need not be last: "x" is push's first
        # argument, so push's parameters are offered and nothing runs.
        run = self.zorvit("push", "x", "--generate-bash-completion", "y",
                          env={"ZORVIT_NO_CF_BYPASS": "false"})
        self.assertEqual(run.status, 0)
        self.assertEqual(run.stdout.splitlines()[:3], ["-b", "-c", "-d"])
        self.assertEqual([args for args in self.cf_args() if args[0] != "curl"], [])


class PassThroughTest(CfTestCase):
    def fill_apps_cache(self):
        self.complete("push")
        self.assertTrue((self.space_dir / "apps").exists())

    def test_success_of_an_app_changing_command_drops_the_apps_list(self):
        for words in (["p", "app3"], ["delete", "app1", "-f"], ["rename", "app2", "app9"]):
            with self.subTest(words=words):
                self.fill_apps_cache()
                run = self.zorvit("cf", *words)
                self.assertEqual(run.status, 0)
                self.assertEqual(self.cf_args()[-1], words)
                self.assertFalse((self.space_dir / "apps").exists())

    def test_failure_keeps_the_apps_list(self):
        self.fill_apps_cache()
        run = self.zorvit("cf", "delete", "app1", env={"FAKE_CF_EXIT": "1"})
        self.assertEqual((run.stdout, run.stderr, run.status), ("", "", 1))
        self.assertTrue((self.space_dir / "apps").exists())

    def test_other_commands_keep_the_apps_list(self):
        self.fill_apps_cache()
        self.assertEqual(self.zorvit("cf", "create-service", "zorvit-uaa", "Free", "x").status, 0)
        self.assertTrue((self.space_dir / "apps").exists())

    def test_fallback_invalidates_too(self):
        self.fill_apps_cache()
        self.assertEqual(self.zorvit("push", "app3", env={"ZORVIT_NO_CF_BYPASS": "0"}).status, 0)
        self.assertFalse((self.space_dir / "apps").exists())


if __name__ == "__main__":
    unittest.main()
