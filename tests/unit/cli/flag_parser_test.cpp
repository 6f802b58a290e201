/*
 * Tests ParseFlags over a fixed set of flags, and RearrangeLeafWords, which moves positional words
 * that come before the flags so that the flags are parsed first. ParseFlags stops at the first
 * positional word or at "--", reports a failure text, and reports a second form when a flag is
 * given under both of its names.
 */
#include "cli/flag_parser.h"

#include <gtest/gtest.h>

namespace zorvit::cli {
namespace {

using Words = std::vector<std::string>;

// "admin-secret, a" declares one flag under two names; count defaults to 100.
std::vector<Flag> SampleFlags() {
  return {SwitchFlag("sso", ""), TextFlag("s", ""), TextFlag("o", ""),
          TextFlag("admin-secret, a", ""), NumberFlag("count", "", 100)};
}

TEST(FlagParserTest, LeafWordsAreRearrangedBeforeParsing) {
  // Rearranging gives -s x b -o y a. Parsing stops at "b", so "-o" and "y" remain arguments and
  // "a" ends up last.
  ParsedFlags parsed =
      ParseFlags(SampleFlags(), RearrangeLeafWords({"a", "-s", "x", "b", "-o", "y"}));
  EXPECT_FALSE(parsed.failure);
  EXPECT_EQ(parsed.flags.String("s"), "x");
  EXPECT_FALSE(parsed.flags.IsSet("o"));
  EXPECT_EQ(parsed.args, (Words{"b", "-o", "y", "a"}));
}

TEST(FlagParserTest, Rearranging) {
  struct Case {
    Words in, out;
  } cases[] = {
      {{"a", "b"}, {"a", "b"}},
      {{"a", "-", "b"}, {"a", "-", "b"}},
      {{"a", "-s", "x", "--", "-o"}, {"-s", "x", "a", "--", "-o"}},
      {{"a", "--", "-s"}, {"a", "--", "-s"}},
      {{"-s", "x", "a"}, {"-s", "x", "a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(RearrangeLeafWords(c.in), c.out);
}

TEST(FlagParserTest, Values) {
  ParsedFlags parsed =
      ParseFlags(SampleFlags(), {"--sso=false", "-a=p=q", "--count", "0x10", "--", "-o", "z"});
  EXPECT_FALSE(parsed.failure);
  EXPECT_FALSE(parsed.flags.Bool("sso"));
  EXPECT_TRUE(parsed.flags.IsSet("sso"));
  EXPECT_EQ(parsed.flags.String("admin-secret"), "p=q");
  EXPECT_EQ(parsed.flags.String("a"), "p=q");
  EXPECT_TRUE(parsed.flags.IsSet("admin-secret"));
  EXPECT_EQ(parsed.flags.Int("count"), 16);
  EXPECT_EQ(parsed.args, (Words{"-o", "z"}));

  // An explicit empty value still counts as set, and an unknown name reads as "".
  ParsedFlags defaults = ParseFlags(SampleFlags(), {"-o", ""});
  EXPECT_EQ(defaults.flags.Int("count"), 100);
  EXPECT_TRUE(defaults.flags.IsSet("o"));
  EXPECT_EQ(defaults.flags.String("o"), "");
  EXPECT_EQ(defaults.flags.String("unknown"), "");
}

TEST(FlagParserTest, Failures) {
  struct Case {
    Words words;
    std::string failure;
  } cases[] = {
      {{"--foo"}, "flag provided but not defined: -foo"},
      {{"-s"}, "flag needs an argument: -s"},
      {{"--count", "ten"}, R"(invalid value "ten" for flag -count: parse error)"},
      {{"--count=99999999999999999999"},
       R"(invalid value "99999999999999999999" for flag -count: value out of range)"},
      {{"--sso=yes"}, "invalid boolean flag sso: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  for (const Case& c : cases) {
    ParsedFlags parsed = ParseFlags(SampleFlags(), c.words);
    ASSERT_TRUE(parsed.failure) << c.failure;
    EXPECT_EQ(*parsed.failure, c.failure);
  }
}

TEST(FlagParserTest, ATextFlagGivenAgainKeepsEveryValueInOrder) {
  // A value containing ": " is kept whole. String returns the last value, while Strings returns
  // every value; an unset flag or a number flag gives an empty list.
  ParsedFlags parsed = ParseFlags(SampleFlags(), {"-o", "x: 1", "-o=y: 2", "--count", "3"});
  EXPECT_FALSE(parsed.failure);
  EXPECT_EQ(parsed.flags.String("o"), "y: 2");
  EXPECT_EQ(parsed.flags.Strings("o"), (Words{"x: 1", "y: 2"}));
  EXPECT_EQ(parsed.flags.Strings("s"), Words{});
  EXPECT_EQ(parsed.flags.Strings("count"), Words{});
}

TEST(FlagParserTest, TwoFormsNameTheLaterNameFirst) {
  // Here "-a" comes after "--admin-secret", so "a" is named first; the same form given twice is
  // not two forms.
  ParsedFlags parsed = ParseFlags(SampleFlags(), {"--admin-secret", "x", "-a", "y"});
  ASSERT_TRUE(parsed.twoForms);
  EXPECT_EQ(*parsed.twoForms, "Cannot use two forms of the same flag: a admin-secret");
  EXPECT_FALSE(ParseFlags(SampleFlags(), {"-a", "x", "-a", "y"}).twoForms);
}

TEST(FlagParserTest, DestinationReceivesDefaultThenValue) {
  std::string destination = "stale";
  // The third argument is the default written to destination when the flag is absent.
  Flag flag = TextFlag("name", "", "fallback");
  flag.destination = &destination;
  // With no words the default replaces "stale", which shows that the destination is always
  // written.
  ParseFlags({flag}, {});
  EXPECT_EQ(destination, "fallback");
  ParseFlags({flag}, {"--name", "given"});
  EXPECT_EQ(destination, "given");
}

}  // namespace
}  // namespace zorvit::cli
