/*
 * Tests HideCommandLineSecrets. It rewrites the words of a cf command in place, putting the text H
 * where each secret stood, and collects the hidden originals in a HiddenValues list. The cases
 * cover -p attached, separate or after "=", --sso-passcode, the password positions of auth,
 * create-user and the service broker commands, and set-env values whose variable name suggests a
 * secret.
 */
#include "cf/command_line_secrets.h"

#include <gtest/gtest.h>

namespace zorvit::cf {
namespace {

using Words = std::vector<std::string>;
// The text that replaces each secret in the shown words.
constexpr const char* H = "[PRIVATE DATA HIDDEN]";

TEST(CommandLineSecretsTest, CfsOwnPasswordsAreHiddenWhereverItsSyntaxPutsThem) {
  // An auth password is found by position after flags such as --origin are set aside, wherever
  // they stand. After "--" every word is positional, so a password that starts with a dash is
  // still hidden. create-user with no password word leaves the line as it is, and so does set-env
  // LOG_LEVEL. cf curl is left alone here.
  struct Case {
    Words words;
    Words shown;
  } cases[] = {
      {{"cf", "login", "-a", "https://api", "-u", "me", "-p", "pw"},
       {"cf", "login", "-a", "https://api", "-u", "me", "-p", H}},
      {{"cf", "l", "-pSECRET", "-u", "me"}, {"cf", "l", std::string("-p") + H, "-u", "me"}},
      {{"cf", "login", "--sso-passcode", "c0de"}, {"cf", "login", "--sso-passcode", H}},
      {{"cf", "login", "-p=pw", "--sso-passcode=c0de"},
       {"cf", "login", std::string("-p=") + H, std::string("--sso-passcode=") + H}},
      {{"cf", "auth", "me", "pw"}, {"cf", "auth", "me", H}},
      {{"cf", "auth", "--origin", "ldap", "me", "pw"}, {"cf", "auth", "--origin", "ldap", "me", H}},
      {{"cf", "auth", "me", "pw", "--origin", "ldap"}, {"cf", "auth", "me", H, "--origin", "ldap"}},
      {{"cf", "auth", "client", "s3cret", "--client-credentials"},
       {"cf", "auth", "client", H, "--client-credentials"}},
      {{"cf", "auth", "--client-credentials", "client", "s3cret"},
       {"cf", "auth", "--client-credentials", "client", H}},
      {{"cf", "create-user", "bob", "pw", "--origin", "uaa"},
       {"cf", "create-user", "bob", H, "--origin", "uaa"}},
      {{"cf", "create-user", "bob", "--origin", "ldap"},
       {"cf", "create-user", "bob", "--origin", "ldap"}},
      {{"cf", "csb", "broker", "admin", "pw", "https://broker"},
       {"cf", "csb", "broker", "admin", H, "https://broker"}},
      {{"cf", "update-service-broker", "broker", "admin", "pw", "https://broker"},
       {"cf", "update-service-broker", "broker", "admin", H, "https://broker"}},
      {{"cf", "set-env", "app", "DB_PASSWORD", "pw"}, {"cf", "set-env", "app", "DB_PASSWORD", H}},
      {{"cf", "se", "app", "API_KEY", "k"}, {"cf", "se", "app", "API_KEY", H}},
      {{"cf", "set-env", "app", "LOG_LEVEL", "debug"},
       {"cf", "set-env", "app", "LOG_LEVEL", "debug"}},
      {{"cf", "auth", "--", "me", "-pw-starting-with-a-dash"}, {"cf", "auth", "--", "me", H}},
      // Nothing of cf's own here: the generic rules see to headers and bodies.
      {{"cf", "curl", "-i", "/v3/apps", "-X", "POST", "-d", "@/tmp/body"},
       {"cf", "curl", "-i", "/v3/apps", "-X", "POST", "-d", "@/tmp/body"}},
      {{"cf", "apps"}, {"cf", "apps"}},
      {{"cf"}, {"cf"}},
  };
  for (Case& c : cases) {
    // A fresh list for each case, so nothing carries over between commands.
    trace::HiddenValues hidden;
    Words words = c.words;
    HideCommandLineSecrets(words, hidden);
    // The command word names the failing case; {"cf"} alone has none.
    EXPECT_EQ(words, c.shown) << (c.words.size() > 1 ? c.words[1] : "");
  }
  trace::HiddenValues hidden;
  Words words{"cf", "login", "-pSECRET", "--sso-passcode", "c0de"};
  HideCommandLineSecrets(words, hidden);
  // Only the secrets themselves are collected, without the "-p" prefix, in the order they were
  // found.
  EXPECT_EQ(hidden, (trace::HiddenValues{"SECRET", "c0de"}));
}

}  // namespace
}  // namespace zorvit::cf
