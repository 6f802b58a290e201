#include "json/scanned_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "json/json.h"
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

// The same look-up in the parsed tree.
std::optional<std::string> member(const std::string& text, std::string_view name) {
  std::optional<Json> object = Parse(text);
  EXPECT_TRUE(object) << text;
  const Json* value = object ? Member(*object, name) : nullptr;
  if (value == nullptr) return std::nullopt;
  return value->get<std::string>();
}

// The scanner's readers and the tree's look-up apply one rule to duplicate
// and case-variant member names; each case also states what that rule finds.
TEST(MemberRuleTest, TheScannerAndTheTreePickTheSameMember) {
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
    EXPECT_EQ(member(c.text, c.name), c.want) << c.text;
    EXPECT_EQ(picked(c.text, c.name), c.want) << c.text;
  }
}

}  // namespace
}  // namespace zorvit::json
