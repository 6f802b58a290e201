/*
 * Tests the JSON helpers built on the library's Json type: lenient member reads, the parse entry
 * points and the encoders. Parse needs the whole text to be one value, ParseFirst reads only the
 * leading value, and ParseOrError also returns the parser's message. The parse tests check that
 * bad content is kept inside its own value: invalid UTF-8 and lone surrogates become U+FFFD, and
 * out-of-range numbers encode as null. They also check that NUL bytes and nesting deeper than the
 * encoders can take are refused, so anything Parse accepts can be encoded again.
 */
#include "json/json.h"

#include <gtest/gtest.h>

namespace zorvit::json {
namespace {

TEST(JsonMemberTest, PrefersExactNameThenIgnoresCase) {
  Json object = Json::parse(R"({"Name":"folded","name":"exact","USER_id":"u"})");
  // An exact key match wins even though "Name" sorts before "name" in the map.
  EXPECT_EQ(String(object, "name"), "exact");
  EXPECT_EQ(String(object, "NAME"), "folded");  // no exact match: first folded one in key order
  EXPECT_EQ(String(object, "user_id"), "u");
  // A missing key, or a value that is not an object, gives nullptr instead of throwing.
  EXPECT_EQ(Member(object, "missing"), nullptr);
  EXPECT_EQ(Member(Json::array(), "name"), nullptr);
  EXPECT_EQ(Member(Json("text"), "name"), nullptr);
}

TEST(JsonMemberTest, LenientReadsGiveZeroValuesForWrongTypes) {
  Json object = Json::parse(R"({
    "text": "t", "number": 7, "negative": -3, "fraction": 1.5, "huge": 18446744073709551615,
    "flag": true, "list": ["a", 1, null, {"x": 1}, "b"], "notList": "a"
  })");
  EXPECT_EQ(String(object, "number"), "");
  EXPECT_EQ(Int(object, "number"), 7);
  EXPECT_EQ(Int(object, "negative"), -3);
  // Int accepts only whole numbers in its range: the fraction 1.5 and the largest unsigned 64-bit
  // value both read as 0.
  EXPECT_EQ(Int(object, "fraction"), 0);
  EXPECT_EQ(Int(object, "huge"), 0);
  EXPECT_EQ(Int(object, "text"), 0);
  EXPECT_TRUE(Bool(object, "flag"));
  EXPECT_FALSE(Bool(object, "text"));
  // Elements that are not text keep their place as empty strings, so the indexes still match the
  // source array.
  EXPECT_EQ(StringList(object, "list"), (std::vector<std::string>{"a", "", "", "", "b"}));
  EXPECT_TRUE(StringList(object, "notList").empty());
  EXPECT_TRUE(StringList(object, "missing").empty());
}

TEST(JsonParseTest, FirstValueOnlyOrWholeText) {
  struct Case {
    std::string text;
    std::optional<Json> first, whole;
  } cases[] = {
      {R"({"a":1} trailing)", Json{{"a", 1}}, std::nullopt},
      {R"(  [1,2]  )", Json{1, 2}, Json{1, 2}},
      {"12 34", Json(12), std::nullopt},
      {"null", Json(), Json()},
      {"", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
      {"<html>", std::nullopt, std::nullopt},
      {R"({"a":)", std::nullopt, std::nullopt},
  };
  // ParseFirst ignores whatever follows the first value, while Parse refuses it; both give nullopt
  // for empty, blank or malformed text.
  for (const auto& c : cases) {
    EXPECT_EQ(ParseFirst(c.text), c.first) << c.text;
    EXPECT_EQ(Parse(c.text), c.whole) << c.text;
  }
}

TEST(JsonParseTest, BytesThatAreNotUTF8ReadAsReplacementCharacters) {
  std::string invalid =
      "{\"name\":\"a\xff\xc3"
      "b\"}";
  // Each invalid byte becomes its own U+FFFD: the lone 0xff and the unfinished 0xc3 give two
  // replacement characters.
  EXPECT_EQ(Parse(invalid), (Json{{"name", "a\uFFFD\uFFFDb"}}));
  // The three bytes of a UTF-8-encoded surrogate give three replacement characters, one per byte.
  EXPECT_EQ(ParseFirst("[\"\xed\xa0\x80\"] rest"), Json{"\uFFFD\uFFFD\uFFFD"});
}

// Content a strict parser refuses as a whole spoils only the value holding
// it: a lone surrogate escape reads as U+FFFD, an out-of-range number as an
// infinity, which reads as no whole number and no text and encodes as null.
TEST(JsonParseTest, BadContentSpoilsOnlyItsOwnValue) {
  struct Case {
    std::string text;
    std::string want;  // Encode of the parsed value
  } cases[] = {
      {R"({"a":"x\ud800y","b":"ok"})", R"({"a":"x�y","b":"ok"})"},
      {R"({"a":"\udc00\ud800","b":1})", R"({"a":"��","b":1})"},
      {R"({"a":"\ud800\u0041"})", R"({"a":"�A"})"},
      {R"({"a":"end\ud800"})", R"({"a":"end�"})"},
      {R"({"a":"\ud83d\ude00"})", "{\"a\":\"\U0001F600\"}"},
      {R"({"a":"\\ud800"})", R"({"a":"\\ud800"})"},
      {R"({"n":1e999,"m":-2E+400,"b":"ok"})", R"({"b":"ok","m":null,"n":null})"},
      {R"([1e999,1e308,0.5e-999,7])", R"([null,1e+308,0,7])"},
      {R"({"big":1234567890123456789012345678901234567890})", R"({"big":1.2345678901234568e+39})"},
      {"{\"n\":1" + std::string(400, '0') + "}", R"({"n":null})"},
      {R"({"s":"1e999","n":2})", R"({"n":2,"s":"1e999"})"},
  };
  // Every case must parse. Adding trailing text must not change what ParseFirst reads, so both
  // entry points treat bad content the same way.
  for (const auto& c : cases) {
    auto parsed = Parse(c.text);
    ASSERT_TRUE(parsed) << c.text;
    EXPECT_EQ(Encode(*parsed), c.want) << c.text;
    EXPECT_EQ(ParseFirst(c.text + " trailing"), parsed) << c.text;
  }

  // The lenient readers give zero values for spoiled members: the infinity is neither an Int nor a
  // String.
  Json object = *Parse(R"({"n":1e999,"i":40000000000000000000000000000000000000000,"s":"\ud800"})");
  EXPECT_EQ(Int(object, "n"), 0);
  EXPECT_EQ(String(object, "n"), "");
  EXPECT_EQ(Int(object, "i"), 0);
  EXPECT_EQ(String(object, "s"), "\uFFFD");
}

TEST(JsonParseTest, ParseOrErrorGivesTheParsersMessage) {
  EXPECT_EQ(ParseOrError(R"({"a":1})")->dump(), R"({"a":1})");
  auto failed = ParseOrError("<html>");
  ASSERT_FALSE(failed.ok());
  // The library's exception prefix is removed from the message, but its syntax-error wording is
  // kept.
  EXPECT_EQ(failed.error().find("[json.exception"), std::string::npos) << failed.error();
  EXPECT_NE(failed.error().find("syntax error"), std::string::npos) << failed.error();
  // 10001 open brackets go past the nesting limit, so ParseOrError refuses them as Parse does.
  EXPECT_FALSE(ParseOrError(std::string(10001, '[')).ok());
}

TEST(JsonEncodeTest, TextsAreEscapedAsGoWritesThem) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"a<b>&c", R"("a\u003cb\u003e\u0026c")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\n\r\t\b\f\x01\x1f\x7f", "\"\\n\\r\\t\\u0008\\u000c\\u0001\\u001f\x7f\""},
      {"sep\u2028par\u2029", R"("sep\u2028par\u2029")"},
      {"日本 é 🎉", "\"日本 é 🎉\""},
      {"bad\xff\xc0\xaf"
       "end",
       R"("bad\ufffd\ufffd\ufffdend")"},
      {"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},  // a UTF-16 surrogate is not UTF-8
      {"cut\xe6\x97", R"("cut\ufffd\ufffd")"},
      {"/", R"("/")"},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(Json(c.text)), c.want) << c.want;
}

TEST(JsonEncodeTest, StringContentEscapesOnlyWhatJSONRequires) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {R"(my "new" inst\ance)", R"(my \"new\" inst\\ance)"},
      {"\n\r\t\x01\x1f", R"(\n\r\t\u0001\u001f)"},
      {"a<b>&c/é\x7f", "a<b>&c/é\x7f"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Unlike Encode, EscapeStringContent adds no quotes and leaves <, >, &, / and 0x7f raw,
    // escaping only quotes, backslashes and control bytes.
    EXPECT_EQ(EscapeStringContent(c.text), c.want);
    // Between quotation marks it reads back as the text it came from.
    EXPECT_EQ(Parse("\"" + EscapeStringContent(c.text) + "\""), Json(c.text));
  }
}

TEST(JsonEncodeTest, NumbersIntegersAndShortestDoubles) {
  struct Case {
    Json value;
    std::string want;
  } cases[] = {
      {Json(42), "42"},
      {Json(-7), "-7"},
      {Json(18446744073709551615ULL), "18446744073709551615"},
      {Json(1.0), "1"},
      {Json(0.1), "0.1"},
      {Json(1e6), "1e+06"},
      {Json(123456.0), "123456"},
      {Json(1e-5), "1e-05"},
      {Json(0.0001), "0.0001"},
      {Json(2.5e21), "2.5e+21"},
      {Json(std::nan("")), "null"},
  };
  // Integers keep every digit. Doubles drop a zero fraction; 1e6 is written 1e+06 while 123456
  // stays plain, and 1e-5 is written 1e-05 while 0.0001 stays plain. NaN encodes as null.
  for (const auto& c : cases) EXPECT_EQ(Encode(c.value), c.want);
}

TEST(JsonEncodeTest, CompactSortsMapKeysAndOrderedKeepsInsertionOrder) {
  Json sorted = Json::parse(R"({"b":1,"a":{"z":[1,"x",null,true]},"B":{},"é":[]})");
  // Json keeps keys in byte order, so "B" comes before "a" and the two-byte "é" comes last.
  EXPECT_EQ(Encode(sorted), R"({"B":{},"a":{"z":[1,"x",null,true]},"b":1,"é":[]})");

  OrderedJson ordered;
  ordered["id"] = "";
  ordered["meta"] = OrderedJson::object();
  ordered["userName"] = "a&b";
  // OrderedJson keeps insertion order, and & is still escaped.
  EXPECT_EQ(Encode(ordered), R"({"id":"","meta":{},"userName":"a\u0026b"})");
  EXPECT_EQ(Encode(Json()), "null");
}

TEST(JsonEncodeTest, IndentedLayout) {
  Json value = Json::parse(R"({"b":1,"a":{"x":"a&b"}})");
  // Each member or element goes on its own line, indented once more per level, with a space after
  // the colon.
  EXPECT_EQ(EncodeIndent(value, "  "),
            "{\n"
            "  \"a\": {\n"
            "    \"x\": \"a\\u0026b\"\n"
            "  },\n"
            "  \"b\": 1\n"
            "}");

  Json mixed = Json::parse(R"({"empty":{},"list":[],"items":[1,[2,{}]]})");
  // Empty objects and arrays stay on one line as {} and []; non-empty arrays, even inside arrays,
  // open their own indented block.
  EXPECT_EQ(EncodeIndent(mixed, " "),
            "{\n"
            " \"empty\": {},\n"
            " \"items\": [\n"
            "  1,\n"
            "  [\n"
            "   2,\n"
            "   {}\n"
            "  ]\n"
            " ],\n"
            " \"list\": []\n"
            "}");
  EXPECT_EQ(EncodeIndent(Json::object(), "  "), "{}");
  EXPECT_EQ(EncodeIndent(Json::array(), "  "), "[]");
  EXPECT_EQ(EncodeIndent(Json(), "  "), "null");
  // Scalars encode exactly as Encode writes them.
  EXPECT_EQ(EncodeIndent(Json(1e6), "  "), "1e+06");

  OrderedJson ordered;
  ordered["z"] = 1;
  ordered["a"] = OrderedJson::array({"x"});
  // The ordered object keeps "z" before "a" in the indented form as well.
  EXPECT_EQ(EncodeIndent(ordered, "  "), "{\n  \"z\": 1,\n  \"a\": [\n    \"x\"\n  ]\n}");
}

// The library's parser stops at a NUL byte; no JSON text holds one, so one
// after a whole value is trailing content like any other.
TEST(JsonParseTest, RefusesANulByteAnywhere) {
  const std::string texts[] = {
      std::string("{\"a\":1}\0", 8), std::string("{\"a\":1}\0{\"b\":2}", 15),
      std::string("[1] \0 ", 6),     std::string("\0[1]", 4),
      std::string("[\"a\0b\"]", 7),
  };
  for (const std::string& text : texts) {
    // Both refuse a NUL byte wherever it is: before the value, inside a string, or after a
    // complete value.
    EXPECT_FALSE(Parse(text)) << testing::PrintToString(text);
    EXPECT_FALSE(ParseOrError(text).ok()) << testing::PrintToString(text);
  }
  EXPECT_EQ(ParseOrError(std::string("{}\0x", 4)).error(),
            "syntax error while parsing value - unexpected NUL byte; expected end of input");
  // What follows the first value is not read at all.
  EXPECT_EQ(ParseFirst(std::string("[1]\0x", 5)), Json::array({1}));
}

// Credentials are printed indented after a copy with real numbers: each of
// those steps must take the deepest value Parse accepts.
TEST(JsonEncodeTest, TakesNestingAsDeepAsParseAccepts) {
  std::string deep, indented;
  // Each of the 500 levels opens an object and an array, 1000 containers in all; the indented form
  // uses an empty indent, so no line has leading spaces.
  for (int level = 0; level < 500; ++level) {
    deep += "{\"a\":[";
    indented += "{\n\"a\": [\n";
  }
  deep += "7";
  indented += "7";
  for (int level = 0; level < 500; ++level) {
    deep += "]}";
    indented += "\n]\n}";
  }
  std::optional<Json> value = Parse(deep);
  ASSERT_TRUE(value);
  Json real = WithRealNumbers(*value);
  // Encoding the copy must give back the exact input, so neither step runs into a depth limit at
  // the deepest nesting Parse accepts.
  EXPECT_EQ(Encode(real), deep);
  EXPECT_EQ(EncodeIndent(real, ""), indented);
  // One more array around that nesting is past what Parse accepts.
  EXPECT_FALSE(Parse("[" + deep + "]"));
}

TEST(JsonParseTest, RefusesNestingTooDeepToEncodeAgain) {
  std::string deep = std::string(10001, '[') + std::string(10001, ']');
  EXPECT_FALSE(Parse(deep));
  EXPECT_FALSE(ParseFirst(deep));
  // Brackets inside a string do not count as nesting: 100 levels around the text "[{" parse.
  std::string fine = std::string(100, '[') + "\"[{\"" + std::string(100, ']');
  EXPECT_TRUE(Parse(fine));
}

}  // namespace
}  // namespace zorvit::json
