#include "json/scanned_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "json/carried_members.h"
#include "json/json.h"
#include "json/record_decoder.h"
#include "json/scanner.h"

namespace zorvit::json {
namespace {

// The text value MemberPick settles on for `name` in the object `text`, read
// member by member with the scanner; nothing when no member is picked.
std::optional<std::string> picked(const std::string& text, std::string_view name) {
  MemberPick pick(name);
  std::optional<std::string> value;
  Scanner in(text);
  bool ok = in.ReadObject([&](const std::string& key) {
    if (!pick.Takes(key)) return in.Skip();
    value.emplace();
    return in.ReadString(*value);
  });
  EXPECT_TRUE(ok && in.AtEnd()) << text;
  return value;
}

// The same look-up in the parsed tree, `J` keeping members sorted or in the order read.
template <class J>
std::optional<std::string> member(const std::string& text, std::string_view name) {
  std::optional<J> object;
  if constexpr (std::is_same_v<J, Json>) {
    object = Parse(text);
  } else {
    object = ParseOrdered(text);
  }
  EXPECT_TRUE(object) << text;
  const J* value = object ? Member(*object, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return value->template get<std::string>();
}

// The record decoder's text read; nothing when it leaves the field alone.
std::optional<std::string> decoded(const std::string& text, std::string_view name) {
  std::optional<std::string> value;
  std::string out = "untouched";
  Json object = *Parse(text);
  RecordDecoder decoder(object, "record");
  decoder.Text(name, out);
  EXPECT_TRUE(decoder.Error().ok()) << text;
  if (out != "untouched") value = out;
  return value;
}

// The lenient reader's text read; the text it finds for the member (what
// it would carry back) must be that same member's.
std::optional<std::string> lenient(const std::string& text, std::string_view name) {
  OrderedJson object = *ParseOrdered(text);
  std::string value = LenientReader(object, text).Text(name);
  std::string received =
      LenientReader(object, text)
          .Object<std::string>(
              name, [](const OrderedJson&, std::string_view raw) { return std::string(raw); });
  EXPECT_EQ(received, value.empty() ? "" : "\"" + value + "\"") << text;
  if (value.empty()) return std::nullopt;
  return value;
}

// Every reader of member names applies one rule to duplicate and
// case-variant names (the scanner's, the trees' sorted and in order read,
// the record decoder's and the lenient reader's with the text it carries);
// each case also states what that rule finds.
TEST(MemberRuleTest, EveryReaderPicksTheSameMember) {
  struct Case {
    std::string text;
    std::string name;
    std::optional<std::string> want;
  } cases[] = {
      {R"({"Name":"a"})", "Name", "a"},
      {R"({"name":"a"})", "Name", "a"},
      {R"({"other":"a"})", "Name", std::nullopt},
      {R"({})", "Name", std::nullopt},
      // An exact match beats any case variant, before or after it.
      {R"({"name":"a","Name":"b","NAME":"c"})", "Name", "b"},
      {R"({"Name":"b","name":"a"})", "Name", "b"},
      // Of several exact matches the last counts.
      {R"({"Name":"a","Name":"b"})", "Name", "b"},
      {R"({"Name":"a","name":"x","Name":"b"})", "Name", "b"},
      {R"({"Name":"a","N\u0061me":"b"})", "Name", "b"},
      // Without one, the least variant in byte order, wherever it stands.
      {R"({"name":"a","NAME":"b"})", "Name", "b"},
      {R"({"NAME":"b","name":"a","nAme":"c"})", "Name", "b"},
      {R"({"nAME":"a","NaMe":"b"})", "Name", "b"},
      // Of duplicate variants the last counts too.
      {R"({"NAME":"a","name":"x","NAME":"b"})", "Name", "b"},
      // Other names, even close ones, never count.
      {R"({"Names":"a","Nam":"b"})", "Name", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(member<Json>(c.text, c.name), c.want) << c.text;
    EXPECT_EQ(member<OrderedJson>(c.text, c.name), c.want) << c.text;
    EXPECT_EQ(picked(c.text, c.name), c.want) << c.text;
    EXPECT_EQ(decoded(c.text, c.name), c.want) << c.text;
    EXPECT_EQ(lenient(c.text, c.name), c.want) << c.text;
  }
}

}  // namespace
}  // namespace zorvit::json
