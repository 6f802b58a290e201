#include "trace/redact.h"

#include <gtest/gtest.h>

namespace zorvit::trace {
namespace {

struct Case {
  std::string input;
  std::string shown;
};

TEST(RedactTest, JsonHidesEverySecretMemberAtAnyDepthAndKeepsTheRest) {
  const Case cases[] = {
      {R"({"access_token":"eyJ.a.b","token_type":"bearer","scope":"openid","jti":"j1"})",
       R"({"access_token":"[PRIVATE DATA HIDDEN]","token_type":"[PRIVATE DATA HIDDEN]","scope":"openid","jti":"j1"})"},
      // A whole object or array under a secret name goes, whatever it holds.
      {R"({"entity":{"credentials":{"uri":"u","nested":[1,{"x":"}"}]},"name":"db"}})",
       R"({"entity":{"credentials":"[PRIVATE DATA HIDDEN]","name":"db"}})"},
      {R"([{"users":[{"Password":"p1","userName":"bob"}]},{"CLIENT_SECRET":"s"}])",
       R"([{"users":[{"Password":"[PRIVATE DATA HIDDEN]","userName":"bob"}]},{"CLIENT_SECRET":"[PRIVATE DATA HIDDEN]"}])"},
      // Layout kept; numbers and literals hidden as well.
      {"{\n  \"passwd\" : 1234,\n  \"private\": true ,\"n\": null\n}",
       "{\n  \"passwd\" : \"[PRIVATE DATA HIDDEN]\",\n  \"private\": \"[PRIVATE DATA HIDDEN]\" "
       ",\"n\": null\n}"},
      // An escaped letter in a name does not hide it from the check.
      {R"({"pass\u0077ord":"p"})", R"({"pass\u0077ord":"[PRIVATE DATA HIDDEN]"})"},
      // A secret word inside a value, or a quote escaped in it, is no member.
      {R"({"note":"say \"token\": x","grant_type":"client_credentials"})",
       R"({"note":"say \"token\": x","grant_type":"client_credentials"})"},
      // Cut short: what follows a secret name is hidden to the end.
      {R"({"name":"a","refresh_token":"abc)",
       R"({"name":"a","refresh_token":"[PRIVATE DATA HIDDEN]")"},
      {R"({"client_secret":{"a":[)", R"({"client_secret":"[PRIVATE DATA HIDDEN]")"},
      {"not json at all", "not json at all"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactJson(c.input), c.shown) << c.input;
}

TEST(RedactTest, FormHidesSecretFieldsByTheirDecodedNames) {
  const Case cases[] = {
      {"grant_type=password&password=p%26w&scope=openid&username=bob",
       "grant_type=password&password=[PRIVATE DATA HIDDEN]&scope=openid&username=bob"},
      {"client%5Fsecret=x&refresh+token=y&a",
       "client%5Fsecret=[PRIVATE DATA HIDDEN]&refresh+token=[PRIVATE DATA HIDDEN]&a"},
      {"grant_type=client_credentials", "grant_type=client_credentials"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactForm(c.input), c.shown) << c.input;
}

TEST(RedactTest, UrlsLoseTheirPasswordsAndSecretQueryFields) {
  const Case cases[] = {
      {"http://user:pw@proxy.example.com:3128",
       "http://user:[PRIVATE DATA HIDDEN]@proxy.example.com:3128"},
      {"proxy http://u:p:q@h and https://a:b@c/d@e?x=1",
       "proxy http://u:[PRIVATE DATA HIDDEN]@h and https://a:[PRIVATE DATA HIDDEN]@c/d@e?x=1"},
      {R"({"uri":"https://admin:s3@uaa.example.com"})",
       R"({"uri":"https://admin:[PRIVATE DATA HIDDEN]@uaa.example.com"})"},
      {"https://user@host/path", "https://user@host/path"},
      {"https://host/a:b@c", "https://host/a:b@c"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactUrls(c.input), c.shown) << c.input;
  EXPECT_EQ(RedactUrl("https://u:p@h/x?access_token=t&count=1#f"),
            "https://u:[PRIVATE DATA HIDDEN]@h/x?access_token=[PRIVATE DATA HIDDEN]&count=1#f");
}

TEST(RedactTest, HeadersHideCredentialsAndCookiesButKeepTheScheme) {
  struct HeaderCase {
    std::string name, value, shown;
  } cases[] = {
      {"Authorization", "Basic YWRtaW46c2VjcmV0", "Basic [PRIVATE DATA HIDDEN]"},
      {"authorization", "bearer eyJ.a.b", "bearer [PRIVATE DATA HIDDEN]"},
      {"Proxy-Authorization", "opaque", "[PRIVATE DATA HIDDEN]"},
      {"Set-Cookie", "JSESSIONID=abc; Path=/", "[PRIVATE DATA HIDDEN]"},
      {"Cookie", "a=b", "[PRIVATE DATA HIDDEN]"},
      {"X-Client-Secret", "s", "[PRIVATE DATA HIDDEN]"},
      {"Content-Type", "application/json", "application/json"},
      {"Location", "https://u:p@h/", "https://u:[PRIVATE DATA HIDDEN]@h/"},
  };
  for (const HeaderCase& c : cases) EXPECT_EQ(RedactHeader(c.name, c.value), c.shown) << c.name;
}

TEST(RedactTest, BodiesAreReadAsFormsWhenDeclaredOrShapedSo) {
  EXPECT_EQ(RedactBody("application/x-www-form-urlencoded; charset=UTF-8", "password=p&x=1"),
            "password=[PRIVATE DATA HIDDEN]&x=1");
  EXPECT_EQ(RedactBody("", "client_secret=s"), "client_secret=[PRIVATE DATA HIDDEN]");
  // A JSON text stays JSON, even with "=" in a value.
  EXPECT_EQ(RedactBody("", R"({"a":"x=1&token=2","token":"t"})"),
            R"({"a":"x=1&token=2","token":"[PRIVATE DATA HIDDEN]"})");
}

TEST(RedactTest, CfCommandLinesHidePasswordsOfFlagsAndOfAuthAndCreateUser) {
  struct WordsCase {
    std::vector<std::string> words;
    std::vector<std::string> shown;
  } cases[] = {
      {{"cf", "login", "-a", "https://api", "-u", "me", "-p", "pw"},
       {"cf", "login", "-a", "https://api", "-u", "me", "-p", "[PRIVATE DATA HIDDEN]"}},
      {{"cf", "auth", "me", "pw"}, {"cf", "auth", "me", "[PRIVATE DATA HIDDEN]"}},
      {{"cf", "create-user", "bob", "pw", "--origin", "o"},
       {"cf", "create-user", "bob", "[PRIVATE DATA HIDDEN]", "--origin", "o"}},
      {{"cf", "curl", "-i", "/v3/apps", "-X", "POST", "-d", "@/tmp/body"},
       {"cf", "curl", "-i", "/v3/apps", "-X", "POST", "-d", "@/tmp/body"}},
  };
  for (const WordsCase& c : cases) {
    CfSecrets secrets = CfSecretsOf(c.words, 1);
    EXPECT_EQ(MaskWords(c.words, secrets.flags, secrets.hiddenIndex), c.shown) << c.words[1];
  }
}

}  // namespace
}  // namespace zorvit::trace
