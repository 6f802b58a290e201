/*
 * Checks MaskedCommandLine, which turns an argv into one line with the values of secret words
 * replaced by "[PRIVATE DATA HIDDEN]". Which flags count as secret depends on the command the argv
 * invokes in the tree TopLevel builds, so the same flag may be hidden under one subcommand and
 * shown under another. Words handed on to cf, and zorvit's own words too, also pass through
 * generic rules for tokens, passwords inside JSON, environment values and credentials in URLs.
 */
#include <gtest/gtest.h>

#include "app/help_layouts.h"
#include "app/top_level.h"

namespace zorvit::app {
namespace {

// The cases "uaa client create id -s top" and "uaa client update id -s keep" show that -s is
// hidden only where the invoked command declares it secret, and login's "-s dev" stays visible.
TEST(MaskedCommandLineTest, HidesValuesOfSecretFlagsOfTheInvokedCommand) {
  HelpLayouts help;
  // The command tree that decides which flags of the invoked command are secret.
  cli::App top = TopLevel("/usr/bin/zorvit", help);
  struct Case {
    std::vector<std::string> argv;
    std::string shown;
  } cases[] = {
      {{"zorvit", "login", "-u", "me", "-p", "pw", "-s", "dev"},
       "zorvit login -u me -p [PRIVATE DATA HIDDEN] -s dev"},
      {{"zorvit", "uaa", "login", "uaa1", "cid", "--secret=abc", "-p", "x"},
       "zorvit uaa login uaa1 cid --secret=[PRIVATE DATA HIDDEN] -p [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "cs", "zorvit-acs", "-a", "adm", "--client-secret", "cs", "-c", "id"},
       "zorvit cs zorvit-acs -a [PRIVATE DATA HIDDEN] --client-secret [PRIVATE DATA HIDDEN] -c id"},
      {{"zorvit", "uaa", "client", "create", "id", "-s", "top"},
       "zorvit uaa client create id -s [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "uaa", "user", "create", "bob", "--password", "pw"},
       "zorvit uaa user create bob --password [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "uaa", "client", "update", "id", "-s", "keep"},
       "zorvit uaa client update id -s keep"},
      {{"zorvit", "uaa", "cl", "secret", "id", "--secret", "new"},
       "zorvit uaa cl secret id --secret [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "uaa", "u", "password", "bob", "-p=new"},
       "zorvit uaa u password bob -p=[PRIVATE DATA HIDDEN]"},
      {{"zorvit", "cf", "login", "-u", "me", "-p", "pw", "-s", "dev"},
       "zorvit cf login -u me -p [PRIVATE DATA HIDDEN] -s dev"},
      {{"zorvit", "auth", "me", "pw"}, "zorvit auth me [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "cf", "create-user", "bob", "pw"},
       "zorvit cf create-user bob [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "uaa", "l", "--password=x", "cf-ish"},
       "zorvit uaa l --password=[PRIVATE DATA HIDDEN] cf-ish"},
      {{"zorvit", "uaa", "unknown", "-p", "pw"}, "zorvit uaa unknown -p [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "apps"}, "zorvit apps"},
      // The words handed to cf are masked as the trace masks a cf child's.
      {{"zorvit", "cf", "login", "-pSECRET"}, "zorvit cf login -p[PRIVATE DATA HIDDEN]"},
      {{"zorvit", "auth", "--origin", "ldap", "me", "pw"},
       "zorvit auth --origin ldap me [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "cf", "set-env", "app", "DB_PASSWORD", "pw"},
       "zorvit cf set-env app DB_PASSWORD [PRIVATE DATA HIDDEN]"},
      {{"zorvit", "cf", "curl", "/v3/apps?token=t", "-H", "Authorization: bearer t"},
       "zorvit cf curl /v3/apps?token=[PRIVATE DATA HIDDEN] -H Authorization: bearer "
       "[PRIVATE DATA HIDDEN]"},
      {{"zorvit", "cf", "bind-service", "app", "db", "-c", R"({"admin_password":"pw"})"},
       R"(zorvit cf bind-service app db -c {"admin_password":"[PRIVATE DATA HIDDEN]"})"},
      // zorvit's own words get the generic rules too.
      {{"zorvit", "uaa", "target", "https://u:pw@uaa.example.com"},
       "zorvit uaa target https://[PRIVATE DATA HIDDEN]@uaa.example.com"},
  };
  // Words are joined with single spaces and no quoting, so "-H" followed by "Authorization: bearer
  // t" comes out as "-H Authorization: bearer [PRIVATE DATA HIDDEN]".
  for (const Case& c : cases) EXPECT_EQ(MaskedCommandLine(top, c.argv), c.shown);
}

}  // namespace
}  // namespace zorvit::app
