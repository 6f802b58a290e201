#include "trace/redact.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zorvit::trace {
namespace {

struct Case {
  std::string input;
  std::string shown;
};

// Whether `value` is among what a redaction handed back as hidden.
bool holds(const HiddenValues& hidden, const std::string& value) {
  return std::find(hidden.begin(), hidden.end(), value) != hidden.end();
}

TEST(RedactTest, SecretNamesAreFoundByWordAndByPartOfAName) {
  for (const char* name :
       {"access_token", "Client-Secret", "PASSWORD", "passwd", "passphrase", "sso_passcode",
        "credentials", "private_key", "X-Api-Key", "apiKey", "x-apikey", "DB_PASS", "MYSQL_PWD",
        "basic_auth", "Set-Cookie", "X-Authorization", "userPassword", "passcode", "oldPassword"}) {
    EXPECT_TRUE(IsSecretName(name)) << name;
  }
  for (const char* name : {"name", "keys", "monkey", "authorities", "oauth", "bypass",
                           "Content-Type", "Location", "username", "grant_type", "scope"}) {
    EXPECT_FALSE(IsSecretName(name)) << name;
  }
}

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

TEST(RedactTest, HiddenValuesAreHandedBackRawAndDecodedButNotTheNamesInThem) {
  HiddenValues hidden;
  RedactJson(R"({"password":"a\/b\u0021","credentials":{"user":"u1","pin":12345,"ok":true}})",
             &hidden);
  EXPECT_TRUE(holds(hidden, R"(a\/b\u0021)"));
  EXPECT_TRUE(holds(hidden, "a/b!"));
  EXPECT_TRUE(holds(hidden, "u1"));
  EXPECT_TRUE(holds(hidden, "12345"));
  EXPECT_FALSE(holds(hidden, "user"));
  EXPECT_FALSE(holds(hidden, "true"));

  hidden.clear();
  RedactForm("user=bob&password=p%26w+x", &hidden);
  EXPECT_EQ(hidden, (HiddenValues{"p%26w+x", "p&w x"}));

  hidden.clear();
  // "admin:s3cret" in Basic, and its secret alone.
  RedactHeader("Authorization", "Basic YWRtaW46czNjcmV0", &hidden);
  EXPECT_EQ(hidden, (HiddenValues{"YWRtaW46czNjcmV0", "admin:s3cret", "s3cret"}));
}

TEST(RedactTest, FormHidesSecretFieldsByTheirDecodedNames) {
  const Case cases[] = {
      {"grant_type=password&password=p%26w&scope=openid&username=bob",
       "grant_type=password&password=[PRIVATE DATA HIDDEN]&scope=openid&username=bob"},
      {"client%5Fsecret=x&refresh+token=y&a",
       "client%5Fsecret=[PRIVATE DATA HIDDEN]&refresh+token=[PRIVATE DATA HIDDEN]&a"},
      // "&" as a JSON encoder may escape it.
      {R"(a=1\u0026token=t)", R"(a=1\u0026token=[PRIVATE DATA HIDDEN])"},
      {"grant_type=client_credentials", "grant_type=client_credentials"},
      // A one-time passcode log-in.
      {"grant_type=password&passcode=Qm7dX2pLk9&scope=openid",
       "grant_type=password&passcode=[PRIVATE DATA HIDDEN]&scope=openid"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactForm(c.input), c.shown) << c.input;
}

TEST(RedactTest, UrlsLoseTheirUserInformationUpToTheLastAtBeforeTheHost) {
  const Case cases[] = {
      {"http://user:pw@proxy.example.com:3128",
       "http://[PRIVATE DATA HIDDEN]@proxy.example.com:3128"},
      {"proxy http://u:p:q@h and https://a:b@c/d@e?x=1",
       "proxy http://[PRIVATE DATA HIDDEN]@h and https://[PRIVATE DATA HIDDEN]@c/d@e?x=1"},
      {R"({"uri":"https://admin:s3@uaa.example.com"})",
       R"({"uri":"https://[PRIVATE DATA HIDDEN]@uaa.example.com"})"},
      // Inside JSON, "/" may be written "\/".
      {R"({"uri":"postgres:\/\/u:s3cret@db.example.com:5432\/db"})",
       R"({"uri":"postgres:\/\/[PRIVATE DATA HIDDEN]@db.example.com:5432\/db"})"},
      {R"("postgres:\/\/u:pa\/ss@db\/x")", R"("postgres:\/\/[PRIVATE DATA HIDDEN]@db\/x")"},
      // Proxies written by hand, the password holding a raw "#", "/", "?" or "@".
      {"http://u:pa#ss@proxy:3128", "http://[PRIVATE DATA HIDDEN]@proxy:3128"},
      {"http://u:pa/ss@proxy:3128/", "http://[PRIVATE DATA HIDDEN]@proxy:3128/"},
      {"http://u:pa?ss@proxy", "http://[PRIVATE DATA HIDDEN]@proxy"},
      {"http://u:p@ss@proxy:3128", "http://[PRIVATE DATA HIDDEN]@proxy:3128"},
      {"http://u:a/b#c?d@e@proxy:1/x", "http://[PRIVATE DATA HIDDEN]@proxy:1/x"},
      // A user alone (a token as a user name) goes too.
      {"https://tok3n@host/path", "https://[PRIVATE DATA HIDDEN]@host/path"},
      // An "@" after the host's path, a port or a bracketed address is no user information.
      {"https://host/a:b@c", "https://host/a:b@c"},
      {"https://uaa.example.com:8443/Users/bob@example.com",
       "https://uaa.example.com:8443/Users/bob@example.com"},
      {"https://[::1]:8443/bob@example.com", "https://[::1]:8443/bob@example.com"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactUrls(c.input), c.shown) << c.input;
}

TEST(RedactTest, QueriesAndFragmentsLoseTheirSecretFieldsWithOrWithoutAHost) {
  const Case cases[] = {
      {"https://u:p@h/x?access_token=t&count=1#f",
       "https://[PRIVATE DATA HIDDEN]@h/x?access_token=[PRIVATE DATA HIDDEN]&count=1#f"},
      {"https://app.example.com/cb#access_token=t1&token_type=bearer&state=s",
       "https://app.example.com/cb#access_token=[PRIVATE DATA HIDDEN]&token_type=[PRIVATE DATA "
       "HIDDEN]&state=s"},
      {"/v3/apps?names=a&client_secret=s", "/v3/apps?names=a&client_secret=[PRIVATE DATA HIDDEN]"},
      {R"({"next":{"href":"https://api/v3/x?page=2&token=t"}})",
       R"({"next":{"href":"https://api/v3/x?page=2&token=[PRIVATE DATA HIDDEN]"}})"},
      {"Is it? yes", "Is it? yes"},
  };
  for (const Case& c : cases) EXPECT_EQ(RedactUrls(c.input), c.shown) << c.input;
}

TEST(RedactTest, HeadersHideCredentialsCookiesAndSecretNamesAndRedactTheirUrls) {
  struct HeaderCase {
    std::string name, value, shown;
  } cases[] = {
      {"Authorization", "Basic YWRtaW46c2VjcmV0", "Basic [PRIVATE DATA HIDDEN]"},
      {"authorization", "bearer eyJ.a.b", "bearer [PRIVATE DATA HIDDEN]"},
      {"Proxy-Authorization", "opaque", "[PRIVATE DATA HIDDEN]"},
      {"X-Authorization", "Token abc", "Token [PRIVATE DATA HIDDEN]"},
      {"Set-Cookie", "JSESSIONID=abc; Path=/", "[PRIVATE DATA HIDDEN]"},
      {"Cookie", "a=b", "[PRIVATE DATA HIDDEN]"},
      {"X-Client-Secret", "s", "[PRIVATE DATA HIDDEN]"},
      {"X-Api-Key", "k3y", "[PRIVATE DATA HIDDEN]"},
      {"Content-Type", "application/json", "application/json"},
      {"Location", "https://u:p@h/", "https://[PRIVATE DATA HIDDEN]@h/"},
      {"Location", "https://app/cb?code=c#access_token=t&expires_in=3",
       "https://app/cb?code=c#access_token=[PRIVATE DATA HIDDEN]&expires_in=3"},
      {"Location", "/v3/jobs/1?token=t", "/v3/jobs/1?token=[PRIVATE DATA HIDDEN]"},
  };
  for (const HeaderCase& c : cases) {
    EXPECT_EQ(RedactHeader(c.name, c.value), c.shown) << c.name << ": " << c.value;
  }
}

TEST(RedactTest, TextsHideNameValueLinesAndPairsAndFormsThatLookLikeArrays) {
  const Case cases[] = {
      {"error\npassword: s3cret\nuser: bob\n",
       "error\npassword: [PRIVATE DATA HIDDEN]\nuser: bob\n"},
      {"export DB_PASSWORD=two words\r\nHOST=h",
       "export DB_PASSWORD=[PRIVATE DATA HIDDEN]\r\nHOST=h"},
      {"X-Api-Key: k\nAuthorization: bearer t",
       "X-Api-Key: [PRIVATE DATA HIDDEN]\nAuthorization: bearer [PRIVATE DATA HIDDEN]"},
      {"Error: token=abc is invalid", "Error: token=[PRIVATE DATA HIDDEN] is invalid"},
      {"[0]=x&password=p&n=1", "[0]=x&password=[PRIVATE DATA HIDDEN]&n=1"},
      {"--client-secret=s", "--client-secret=[PRIVATE DATA HIDDEN]"},
      {R"(say "password": "p" twice)", R"(say "password": "[PRIVATE DATA HIDDEN]" twice)"},
      {"Authorization: bearer t", "Authorization: bearer [PRIVATE DATA HIDDEN]"},
      {"name: db\nuri: postgres://u:p@h", "name: db\nuri: postgres://[PRIVATE DATA HIDDEN]@h"},
      {"see https://u:pass=word@h/", "see https://[PRIVATE DATA HIDDEN]@h/"},
      // JSON stays JSON, and keeps its layout: no line rule on top of the member rule.
      {"{\n  \"password\": \"p\",\n  \"a\": \"x=1&b=2\"\n}",
       "{\n  \"password\": \"[PRIVATE DATA HIDDEN]\",\n  \"a\": \"x=1&b=2\"\n}"},
      {"/v3/apps?access_token=t0k&n=1", "/v3/apps?access_token=[PRIVATE DATA HIDDEN]&n=1"},
      {"plain words, nothing secret", "plain words, nothing secret"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RedactText(c.input), c.shown) << c.input;
    // What is hidden stays as it is, blanks and brackets and all, when redacted again.
    EXPECT_EQ(RedactText(c.shown), c.shown) << c.shown;
  }
}

TEST(RedactTest, BodiesAreReadAsFormsWhenDeclaredAndAsTextsOtherwise) {
  EXPECT_EQ(RedactBody("application/x-www-form-urlencoded; charset=UTF-8", "password=p w&x=1"),
            "password=[PRIVATE DATA HIDDEN]&x=1");
  EXPECT_EQ(RedactBody("", "client_secret=s"), "client_secret=[PRIVATE DATA HIDDEN]");
  EXPECT_EQ(RedactBody("text/plain", "password: p"), "password: [PRIVATE DATA HIDDEN]");
  // A JSON text stays JSON, even with a form in a value.
  EXPECT_EQ(RedactBody("", R"({"a":"x=1&b=2","token":"t"})"),
            R"({"a":"x=1&b=2","token":"[PRIVATE DATA HIDDEN]"})");
}

}  // namespace
}  // namespace zorvit::trace
