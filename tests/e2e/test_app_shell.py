"""The command tree as a user meets it: help, version, completion, usage
errors, and unknown words handed to cf."""
import os
import stat
import unittest

from harness import ZorvitTestCase

APP_HELP = """\
NAME:
   zorvit - A command line tool to interact with the Zorvit platform

USAGE:
   zorvit [global options] command [command options] [arguments...]
   
VERSION:
   zorvit-labs-0.5.1-beta
   
COMMANDS:
     cf                  Run Cloud Foundry CLI commands on the Zorvit Platform
     login, l            Log user in to the Zorvit Platform
     cache               Manage Zorvit CLI cache
     create-service, cs  Create a service instance
     service-info, si    List info for a service instance
     uaa                 Manage Zorvit UAA instance
     help                Shows a list of commands or help for one command

ENVIRONMENT VARIABLES:
  ZORVIT_NO_CACHE=true      Do not use the cache to lookup apps and services
  ZORVIT_NO_CF_BYPASS=true  Do not try to run an unknown command as a CF CLI command
  
GLOBAL OPTIONS:
   --help, -h     show help
   --version, -v  print the version
   

NOTE: This is a beta release under Zorvit Labs.
"""

LOGIN_HELP = """\
NAME:
   zorvit login - Log user in to the Zorvit Platform
USAGE:
   zorvit login [command options] [arguments...]
OPTIONS:
   -u Username            Username
   -p Password            Password
   -o Org                 Org
   -s Space               Space
   --skip-ssl-validation  Skip verification of the API endpoint. Not recommended!
   --sso                  Use a one-time password to login
   --us-west              Login to the Zorvit US-West PoP
   --us-east              Login to the Zorvit US-East PoP
   --japan                Login to the Zorvit Japan PoP
   --uk                   Login to the Zorvit UK PoP
   
"""

UAA_COMMANDS = """\
COMMANDS:
     login, l    Login and target the specified Zorvit UAA instance
     target, t   Set or view the targeted Zorvit UAA instance and context
     targets     Display all Zorvit UAA targets and contexts
     clients     List client registrations on the targeted Zorvit UAA instance
     client, cl  Manage clients registered with the targeted Zorvit UAA instance
     users       List user accounts on the targeted Zorvit UAA instance
     user, u     Manage user accounts on the targeted Zorvit UAA instance
     groups      List groups on the targeted Zorvit UAA instance
     group, gr   Manage groups and their members on the targeted Zorvit UAA instance
     token       Describe the token of the current Zorvit UAA context
     curl        Send a request to the targeted Zorvit UAA instance with the current token
     password    Change the password of the current user on the targeted Zorvit UAA instance
     help        Shows a list of commands or help for one command
"""

UAA_SUBCOMMAND_HELP = """\
NAME:
   zorvit uaa - Manage Zorvit UAA instance
USAGE:
   zorvit uaa command [command options] [arguments...]
""" + UAA_COMMANDS + """
OPTIONS:
   --help, -h  show help
   
"""

UAA_APP_HELP = """\
NAME:
   zorvit uaa - Manage Zorvit UAA instance

USAGE:
   zorvit uaa [global options] command [command options] [arguments...]
   
VERSION:
   zorvit-labs-0.5.1-beta
   
""" + UAA_COMMANDS + """
ENVIRONMENT VARIABLES:
  ZORVIT_NO_CACHE=true      Do not use the cache to lookup apps and services
  ZORVIT_NO_CF_BYPASS=true  Do not try to run an unknown command as a CF CLI command
  
GLOBAL OPTIONS:
   --help, -h  show help
   

NOTE: This is a beta release under Zorvit Labs.
"""

SERVICE_INFO_HELP = """\
NAME:
   zorvit service-info - List info for a service instance
USAGE:
   zorvit service-info SERVICE_INSTANCE
"""

FALLBACK_LINES = (
    "'foo' is not a registered Zorvit CLI command. Trying to run it as a CF CLI command.\n"
    "Note: To disable this message, set the ZORVIT_NO_CF_BYPASS environment variable to 'false'\n")


class HelpAndVersionTest(ZorvitTestCase):
    def test_application_help(self):
        for args in [(), ("--help",), ("-h",), ("help",), ("h",)]:
            with self.subTest(args=args):
                run = self.zorvit(*args)
                self.assertEqual((run.stdout, run.stderr, run.status), (APP_HELP, "", 0))
        self.assertEqual(self.cf_calls(), [])

    def test_version(self):
        for flag in ("-v", "--version", "-version"):
            run = self.zorvit(flag)
            self.assertEqual((run.stdout, run.status), ("zorvit version zorvit-labs-0.5.1-beta\n", 0))

    def test_command_help(self):
        for args in [("help", "login"), ("help", "l"), ("login", "--help"), ("l", "-h")]:
            with self.subTest(args=args):
                run = self.zorvit(*args)
                self.assertEqual((run.stdout, run.status), (LOGIN_HELP, 0))
        self.assertEqual(self.cf_calls(), [])

    def test_command_without_flags_has_no_options_section(self):
        run = self.zorvit("help", "si")
        self.assertEqual((run.stdout, run.status), (SERVICE_INFO_HELP, 0))

    def test_parent_command_help(self):
        for args in [("uaa",), ("uaa", "--help"), ("uaa", "-h")]:
            with self.subTest(args=args):
                run = self.zorvit(*args)
                self.assertEqual((run.stdout, run.status), (UAA_SUBCOMMAND_HELP, 0))
        run = self.zorvit("uaa", "help")
        self.assertEqual((run.stdout, run.status), (UAA_APP_HELP, 0))

    def test_help_is_not_coloured_when_piped(self):
        self.assertNotIn("\x1b", self.zorvit().stdout)

    def test_headings_are_coloured_on_a_terminal(self):
        run = self.zorvit_pty("help", "si")
        self.assertEqual(run.status, 0)
        self.assertIn("\x1b[97;1mNAME:\x1b[0m\n   zorvit service-info - List info", run.stdout)


class CompletionTest(ZorvitTestCase):
    def test_top_level_listing(self):
        run = self.zorvit("--generate-bash-completion")
        self.assertEqual(run.stdout.split("\n"), [
            "cf", "login", "l", "cache", "create-service", "cs", "service-info", "si", "uaa",
            "help", "h", ""])
        self.assertEqual(run.status, 0)

    def test_unknown_first_word_lists_the_top_level(self):
        run = self.zorvit("push", "--generate-bash-completion")
        self.assertEqual(run.stdout.split("\n")[:3], ["cf", "login", "l"])
        self.assertEqual(self.cf_calls(), [])

    def test_parent_level_listing(self):
        run = self.zorvit("uaa", "--generate-bash-completion")
        self.assertEqual(run.stdout.split(), [
            "login", "l", "target", "t", "targets", "clients", "client", "cl", "users", "user",
            "u", "groups", "group", "gr", "token", "curl", "password", "help", "h"])
        run = self.zorvit("cache", "config", "--generate-bash-completion")
        self.assertEqual(run.stdout.split(), [
            "all-timeouts", "orgs-timeout", "spaces-timeout", "stacks-timeout",
            "services-timeout", "plans-timeout", "service-instances-timeout", "apps-timeout",
            "help", "h"])

    def test_leaf_without_completion_prints_nothing_and_runs_nothing(self):
        run = self.zorvit("login", "--generate-bash-completion")
        self.assertEqual((run.stdout, run.stderr, run.status), ("", "", 0))
        self.assertEqual(self.cf_calls(), [])

    def test_marker_not_last_is_an_ordinary_word(self):
        run = self.zorvit("--generate-bash-completion", "login")
        self.assertTrue(run.stdout.startswith(
            "Incorrect Usage. flag provided but not defined: -generate-bash-completion\n\nNAME:\n"))
        self.assertEqual(run.status, 1)


class UsageErrorTest(ZorvitTestCase):
    """A usage error prints the help it belongs to and ends with status 1."""

    def test_undefined_top_level_flag(self):
        run = self.zorvit("--foo")
        self.assertEqual(run.stdout,
                         "Incorrect Usage. flag provided but not defined: -foo\n\n" + APP_HELP)
        self.assertEqual((run.stderr, run.status), ("", 1))

    def test_undefined_leaf_flag(self):
        run = self.zorvit("login", "-x")
        self.assertEqual(run.stdout,
                         "Incorrect Usage: flag provided but not defined: -x\n\n" + LOGIN_HELP)
        self.assertEqual((run.stderr, run.status), ("", 1))
        self.assertEqual(self.cf_calls(), [])

    def test_undefined_flag_at_a_parent_level(self):
        run = self.zorvit("uaa", "--bad")
        self.assertEqual(run.stdout,
                         "Incorrect Usage. flag provided but not defined: -bad\n\n" +
                         UAA_SUBCOMMAND_HELP)
        self.assertEqual(run.status, 1)

    def test_flag_missing_its_value(self):
        run = self.zorvit("login", "-u")
        self.assertTrue(run.stdout.startswith(
            "Incorrect Usage: flag needs an argument: -u\n\nNAME:\n   zorvit login"))
        self.assertEqual(run.status, 1)

    def test_bad_number(self):
        run = self.zorvit("uaa", "clients", "--count", "ten")
        self.assertTrue(run.stdout.startswith(
            'Incorrect Usage: invalid value "ten" for flag -count: parse error\n\n'))
        self.assertEqual(run.status, 1)

    def test_two_forms_of_one_flag(self):
        run = self.zorvit("cs", "-a", "x", "--admin-secret", "y")
        self.assertTrue(run.stdout.startswith(
            "Cannot use two forms of the same flag: a admin-secret\n\nNAME:\n"
            "   zorvit create-service - Create a service instance\n"))
        self.assertEqual(run.status, 1)
        run = self.zorvit("-h", "--help")
        self.assertEqual(run.stdout, "Cannot use two forms of the same flag: h help\n" + APP_HELP)
        self.assertEqual(run.status, 1)


class FallbackTest(ZorvitTestCase):
    def test_unknown_word_runs_cf_after_a_note(self):
        run = self.zorvit("foo", "a", "b")
        self.assertEqual((run.stdout, run.stderr, run.status), (FALLBACK_LINES, "", 0))
        self.assertEqual(self.cf_args(), [["foo", "a", "b"]])

    def test_note_comes_before_what_cf_prints(self):
        run = self.zorvit("foo", env={"FAKE_CF_STDOUT": "cf speaking\n"})
        self.assertEqual((run.stdout, run.status), (FALLBACK_LINES + "cf speaking\n", 0))

    def test_words_after_the_unknown_one_stay_as_they_are(self):
        self.zorvit("foo", "--bar", "-x", "--", "y")
        self.assertEqual(self.cf_args(), [["foo", "--bar", "-x", "y"]])

    def test_no_cf_bypass_values(self):
        cases = [
            ("yes", FALLBACK_LINES, 0, [["foo"]]),
            ("0", "", 0, [["foo"]]),
            ("false", "", 0, [["foo"]]),
            ("1", "'foo' is not a registered Zorvit CLI command.\n", 1, []),
            ("TRUE", "'foo' is not a registered Zorvit CLI command.\n", 1, []),
        ]
        for value, stdout, status, calls in cases:
            with self.subTest(value=value):
                self.cf_log.unlink(missing_ok=True)
                run = self.zorvit("foo", env={"ZORVIT_NO_CF_BYPASS": value})
                self.assertEqual((run.stdout, run.stderr, run.status), (stdout, "", status))
                self.assertEqual(self.cf_args(), calls)

    def test_failing_cf_gives_status_1(self):
        run = self.zorvit("foo", env={"FAKE_CF_EXIT": "3", "ZORVIT_NO_CF_BYPASS": "false"})
        self.assertEqual((run.stdout, run.stderr, run.status), ("", "", 1))

    def test_missing_cf_gives_status_1(self):
        (self.bin / "cf").unlink()
        run = self.zorvit("foo", env={"ZORVIT_NO_CF_BYPASS": "false"})
        self.assertEqual(run.status, 1)

    def test_unknown_word_under_a_parent_level(self):
        run = self.zorvit("uaa", "unknown", "a", "b", env={"ZORVIT_NO_CF_BYPASS": "f"})
        self.assertEqual(run.status, 0)
        self.assertEqual(self.cf_args(), [["unknown", "a", "b"]])

    def test_help_of_an_unknown_topic_runs_cf(self):
        run = self.zorvit("help", "foo", "a", env={"ZORVIT_NO_CF_BYPASS": "false"})
        self.assertEqual(run.status, 0)
        self.assertEqual(self.cf_args(), [["foo", "a"]])

    def test_cf_command_passes_words_through(self):
        run = self.zorvit("cf", "push", "--", "-f", "app.yml")
        self.assertEqual((run.stdout, run.status), ("", 0))
        self.assertEqual(self.cf_args(), [["push", "-f", "app.yml"]])

    def test_cf_gets_the_terminal(self):
        self.zorvit_pty("cf", "apps")
        self.assertEqual(self.cf_calls()[0]["stdin_tty"], True)


class ConfigDirectoryTest(ZorvitTestCase):
    def test_created_owner_only(self):
        self.zorvit("-v")
        mode = stat.S_IMODE(os.stat(self.home / ".zorvit").st_mode)
        self.assertEqual(mode, 0o700)

    def test_without_home_nothing_is_created(self):
        run = self.zorvit("foo", unset=("HOME",), env={"ZORVIT_NO_CF_BYPASS": "false"})
        self.assertEqual(run.status, 0)
        self.assertEqual(self.cf_args(), [["foo"]])
        self.assertFalse((self.home / ".zorvit").exists())
        self.assertFalse((self.tmp / ".zorvit").exists())


if __name__ == "__main__":
    unittest.main()
