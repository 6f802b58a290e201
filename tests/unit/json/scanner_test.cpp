#include "json/scanner.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"

namespace zorvit::json {
namespace {

// What a strict parser says of `text`: valid JSON, nothing after it. The
// library's parser stops at a NUL byte, which no JSON text holds anywhere.
bool strictlyValid(const std::string& text) {
  return text.find('\0') == std::string::npos &&
         !Json::parse(text, nullptr, /*allow_exceptions=*/false).is_discarded();
}

// The scanner accepts exactly the texts a strict parser accepts.
TEST(ScannerTest, SkipAcceptsWhatAStrictParserAccepts) {
  const std::string texts[] = {
      "{}",
      "[]",
      " [ ] ",
      "null",
      "true",
      "false",
      "0",
      "-0",
      "1.5e-3",
      "1E+9",
      "-12.0",
      R"({"a":[1,{"b":null}],"c":"d"})",
      R"(["\u00e9\ud83d\ude00\n\"\\\/"])",
      "\"caf\xc3\xa9\"",
      std::string(5000, '[') + std::string(5000, ']'),
      // and what it refuses
      "",
      " ",
      "{",
      "[1,]",
      "{\"a\"}",
      "{\"a\":}",
      "{,}",
      "[1 2]",
      "{\"a\":1,}",
      "01",
      "1.",
      ".5",
      "-",
      "1e",
      "+1",
      "tru",
      "nul",
      "\"\\x\"",
      "\"\\u12\"",
      "\"a\nb\"",
      "\"\xff\"",
      "\"\xc0\xaf\"",
      R"("\udc00")",
      R"("\ud800")",
      R"("\ud800x")",
      "[] []",
      "{} x",
      "\"abc",
      "[\"a\",",
      std::string(5000, '[') + std::string(4999, ']'),
      std::string("{}\0x", 4),
      std::string("[1] \0", 6),
      std::string("\0[1]", 4),
      std::string("[\"a\0b\"]", 7),
  };
  for (const std::string& text : texts) {
    Scanner in(text);
    bool scanned = in.Skip() && in.AtEnd();
    EXPECT_EQ(scanned, strictlyValid(text)) << text.substr(0, 40);
  }
}

TEST(ScannerTest, ReadsTextsAsAParserDecodesThem) {
  const std::string texts[] = {R"("plain")",           R"("a\"b\\c\/d\b\f\n\r\t")",
                               R"("\u00e9\u20ac")",    R"("\ud83d\ude00 and \u0000")",
                               "\"\xe2\x82\xac raw\"", R"("")"};
  for (const std::string& text : texts) {
    Scanner in(text);
    std::string out;
    ASSERT_TRUE(in.ReadString(out) && in.AtEnd()) << text;
    EXPECT_EQ(out, Json::parse(text).get<std::string>()) << text;
  }
}

TEST(ScannerTest, FindsSpecialBytesAtEveryPositionOfLongTexts) {
  // Plain bytes are checked many at a time: put each kind of special byte at
  // every offset of a long text, and read and skip it as the parser does.
  const std::string specials[] = {"\\\"",     "\\n",  "\\u00e9", "\xc3\xa9", "\xe2\x82\xac",
                                  "\x01",     "\x1f", "\x7f",    "\xff",     "\xc3",
                                  "\\ud800x", "\\",   "\t"};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at <= 40; ++at) {
      std::string text = "\"" + std::string(at, 'a') + special + std::string(40 - at, 'b') + "\"";
      bool valid = strictlyValid(text);
      Scanner reader(text);
      std::string out;
      bool read = reader.ReadString(out) && reader.AtEnd();
      ASSERT_EQ(read, valid) << text;
      if (read) {
        EXPECT_EQ(out, Json::parse(text).get<std::string>()) << text;
      }
      Scanner skipper(text);
      EXPECT_EQ(skipper.Skip() && skipper.AtEnd(), valid) << text;
    }
  }
  // A text cut off inside a long string.
  std::string cut = "\"" + std::string(40, 'a');
  Scanner in(cut);
  EXPECT_FALSE(in.Skip());
}

TEST(ScannerTest, ObjectsAndArraysGiveMembersAndElementsInOrder) {
  Scanner in(R"( {"a": ["x", "y"], "b": {"deep": [1, 2]}, "c": "z"} )");
  std::string seen;
  bool ok = in.ReadObject([&](const std::string& key) {
    seen += key + ":";
    if (key == "a") {
      return in.ReadArray([&] {
        std::string element;
        if (!in.ReadString(element)) return false;
        seen += element;
        return true;
      });
    }
    return in.Skip();
  });
  EXPECT_TRUE(ok && in.AtEnd());
  EXPECT_EQ(seen, "a:xyb:c:");

  Scanner wrong(R"({"a": 1})");
  EXPECT_FALSE(wrong.ReadArray([] { return true; }));
  EXPECT_FALSE(wrong.AtEnd());  // a failure is final
}

}  // namespace
}  // namespace zorvit::json
