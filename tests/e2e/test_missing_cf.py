"""Without `cf` on PATH every command that needs it fails or answers as it
always has, and one line on standard error says why and where to get cf."""
import unittest

from harness import ZorvitTestCase, sample_cf_world

HINT = ("zorvit: cf was not found on PATH; install the Cloud Foundry CLI: "
        "https://github.com/cloudfoundry/cli#downloads\n")
BYPASS_NOTE = ("'apps' is not a registered Zorvit CLI command. Trying to run it as a CF CLI "
               "command.\nNote: To disable this message, set the ZORVIT_NO_CF_BYPASS environment "
               "variable to 'false'\n")
PUSH_PARAMETERS = "".join(p + "\n" for p in [
    "-b", "-c", "-d", "-f", "-i", "-k", "-m", "-n", "-p", "-s", "-t", "--no-hostname",
    "--no-manifest", "--no-route", "--no-start", "--random-route"])
CACHE_UPDATE = "".join(f"Caching {kind}... \nOK\n" for kind in [
    "Orgs", "Spaces", "Stacks", "Services", "Service Plans", "Service Instances", "Apps"])


class MissingCfTest(ZorvitTestCase):
    def setUp(self):
        super().setUp()
        self.use_cf_world(sample_cf_world())
        self.write_cf_config(org="org1", space="dev")
        (self.bin / "cf").unlink()
        self.env["PATH"] = str(self.bin)  # no cf anywhere

    def test_the_hint_comes_once_beside_the_usual_output(self):
        cases = [
            (["login", "--us-west"], "FAILED\nError while logging user in\n", 1),
            (["cf", "apps"], "", 1),
            (["apps"], BYPASS_NOTE, 1),
            (["service-info", "x"], "FAILED\nUnique service instance x not found\n", 1),
            (["uaa", "login", "uaa-one", "admin", "-s", "x"],
             "FAILED\nZorvit UAA service instance uaa-one not found\n", 1),
            # Seven lists, seven failed cf runs, one hint.
            (["cache", "update"], CACHE_UPDATE, 0),
            (["cf", "push", "--generate-bash-completion"], PUSH_PARAMETERS, 0),
        ]
        for words, stdout, status in cases:
            with self.subTest(words=words):
                run = self.zorvit(*words)
                self.assertEqual((run.stdout, run.stderr, run.status), (stdout, HINT, status))

    def test_commands_that_run_no_cf_say_nothing_of_it(self):
        for words in (["--version"], ["uaa", "targets"], ["cache", "config", "apps-timeout"]):
            with self.subTest(words=words):
                self.assertEqual(self.zorvit(*words).stderr, "")


if __name__ == "__main__":
    unittest.main()
