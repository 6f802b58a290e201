/*
 * Fixed expected outputs for form, query and path escaping and for the two Base64 alphabets,
 * including how strict the URL decoder is about padding and foreign characters.
 */
#include <gtest/gtest.h>

#include "base/base64.h"
#include "base/url_encoding.h"

namespace zorvit::base {
namespace {

TEST(UrlEncodingTest, FormKeysInByteOrderValuesInListOrder) {
  Values values{{"username", {"bob@example.com"}},
                {"password", {"p w&+=%é"}},
                {"scope", {"b.write", "a read"}},
                {"grant_type", {"password"}},
                {"Zed", {""}}};
  // Keys sort by byte, so uppercase "Zed" comes before "grant_type"; a key's values keep their
  // order, "b.write" before "a read"; and space becomes '+'.
  EXPECT_EQ(EncodeForm(values),
            "Zed=&grant_type=password&password=p+w%26%2B%3D%25%C3%A9&scope=b.write&scope=a+read&"
            "username=bob%40example.com");
  EXPECT_EQ(EncodeForm({}), "");
  // A key with no values adds nothing, not even a bare name.
  EXPECT_EQ(EncodeForm({{"k", {}}}), "");
  EXPECT_EQ(EncodeForm({{"a b", {"-_.~"}}}), "a+b=-_.~");
}

TEST(UrlEncodingTest, QueryValuesAndPathSegments) {
  EXPECT_EQ(QueryEscape(R"(userName eq "a\"b")"), "userName+eq+%22a%5C%22b%22");
  // Unlike QueryEscape, PathEscape writes space as %20 and escapes '/', so the result stays one
  // segment; ".." passes through unchanged.
  EXPECT_EQ(PathEscape("a/b c?d#e%f"), "a%2Fb%20c%3Fd%23e%25f");
  EXPECT_EQ(PathEscape(".."), "..");
  EXPECT_EQ(PathEscape("client-1_x.y~z"), "client-1_x.y~z");
  EXPECT_EQ(PathEscape(""), "");
}

TEST(Base64Test, Encodings) {
  EXPECT_EQ(EncodeBase64("admin:secret"), "YWUkaM59x0YpbvG0");
  EXPECT_EQ(EncodeBase64("a"), "YQ==");
  EXPECT_EQ(EncodeBase64("ab"), "YWI=");
  EXPECT_EQ(EncodeBase64(""), "");
  EXPECT_EQ(EncodeBase64("\xfb\xff"), "+/8=");
  // The URL form uses '-' and '_' in place of '+' and '/' and drops the padding.
  EXPECT_EQ(EncodeBase64URL("\xfb\xff"), "-_8");
  EXPECT_EQ(EncodeBase64URL("a"), "YQ");
}

// DecodeBase64URL takes only padded input in whole groups of four: "YQ" and "YQ=" fail, as do '+',
// '/', spaces, newlines and text after the padding.
TEST(Base64Test, UrlDecodingNeedsPadding) {
  struct Case {
    std::string text;
    std::optional<std::string> want;
  } cases[] = {
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"-_8=", "\xfb\xff"},
      {"", ""},
      {"YQ", std::nullopt},
      {"YQ=", std::nullopt},
      {"Y===", std::nullopt},
      {"YQ==YQ==", std::nullopt},
      {"+/8=", std::nullopt},
      {"YW I", std::nullopt},
      {"YW\nI", std::nullopt},
  };
  for (const auto& c : cases) {
    auto decoded = DecodeBase64URL(c.text);
    EXPECT_EQ(decoded.ok() ? std::optional<std::string>(*decoded) : std::nullopt, c.want) << c.text;
  }
}

}  // namespace
}  // namespace zorvit::base
