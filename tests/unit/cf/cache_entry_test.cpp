/*
 * Tests the JSON form of a cache entry. EncodeCacheEntry writes compact JSON holding the items and
 * an expiry time, DecodeCacheEntry reads it back into items and expiry, and DecodeCacheNames reads
 * the same text but keeps only each item's name. The Decoding table runs both decoders over each
 * text and requires them to agree on whether it decodes, on the names and on the expiry.
 */
#include "cf/cache_entry.h"

#include <gtest/gtest.h>

#include "cf_test_env.h"

namespace zorvit::cf {
namespace {

// 2026-12-16T12:19:30.5Z
const TimePoint kExpires =
    TimePoint(std::chrono::seconds(1797423570)) + std::chrono::milliseconds(500);

TEST(CacheEntryTest, CompactJsonItemsThenExpires) {
  testing::ScopedTimeZone zone("UTC0");
  EXPECT_EQ(
      EncodeCacheEntry({{"org1", "g1", "/v2/organizations/g1"}, {"a<b>&c", "g2", ""}}, kExpires),
      R"({"Items":[{"Name":"org1","GUID":"g1","URL":"/v2/organizations/g1"},)"
      R"({"Name":"a\u003cb\u003e\u0026c","GUID":"g2","URL":""}],)"
      R"("Expires":"2026-12-16T12:19:30.5Z"})");
  // An empty list is written as [], not null.
  EXPECT_EQ(EncodeCacheEntry({}, kExpires), R"({"Items":[],"Expires":"2026-12-16T12:19:30.5Z"})");
}

TEST(CacheEntryTest, ReadsBackWhatWasWritten) {
  // A zone away from UTC checks that the round trip does not depend on local time.
  testing::ScopedTimeZone zone("CET-1");
  ItemList items = {{"org1", "g1", "/v2/organizations/g1"}};
  auto entry = DecodeCacheEntry(EncodeCacheEntry(items, kExpires));
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->Items, items);
  EXPECT_EQ(entry->Expires, kExpires);
}

TEST(CacheEntryTest, Decoding) {
  // decodes is what both decoders must report, and items is the list DecodeCacheEntry should hold,
  // with nullopt where the text has no list. A null or absent "Items" gives no list, while []
  // gives an empty one. Truncated text, a second value after the first, members of the wrong type,
  // and an "Expires" that is empty, a number or no timestamp all fail. A null "Expires" and a
  // top-level null decode. A null item decodes as an empty Item. A surrogate pair becomes UTF-8,
  // but a lone low surrogate or a byte that is not UTF-8 fails.
  struct Case {
    const char* text;
    bool decodes;
    std::optional<ItemList> items;
  } cases[] = {
      {R"({"items":[{"name":"n","guid":"g","url":"u"}],"expires":"2026-01-01T00:00:00Z"})", true,
       ItemList{{"n", "g", "u"}}},
      {R"({"Items":null,"Expires":"2026-01-01T00:00:00Z"})", true, std::nullopt},
      {R"({"Expires":"2026-01-01T00:00:00Z"})", true, std::nullopt},
      {R"({"Items":[]})", true, ItemList{}},
      {"", false, std::nullopt},
      {R"({"Items":[],"Expires":"2026-01-01T00:00:00Z")", false, std::nullopt},
      {R"({"Items":[]} {})", false, std::nullopt},
      {R"({"Items":{},"Expires":"2026-01-01T00:00:00Z"})", false, std::nullopt},
      {R"({"Items":[{"Name":1}],"Expires":"2026-01-01T00:00:00Z"})", false, std::nullopt},
      {R"({"Items":[],"Expires":"next week"})", false, std::nullopt},
      {R"({"Items":[],"Expires":12})", false, std::nullopt},
      {R"({"Items":[],"Expires":""})", false, std::nullopt},
      {R"({"Items":[],"Expires":null})", true, ItemList{}},
      {"null", true, std::nullopt},
      {"[]", false, std::nullopt},
      {R"({"Items":[null,{"Name":null,"Other":[{"x":[true]}]}]})", true, ItemList{{}, {}}},
      {R"({"Items":["x"]})", false, std::nullopt},
      {R"({"Items":[{"Name":"a\u00e9\ud83d\ude00\"b"}]})", true,
       ItemList{{"a\xc3\xa9\xf0\x9f\x98\x80\"b", "", ""}}},
      {R"({"Items":[{"Name":"\udc00"}]})", false, std::nullopt},
      {"{\"Items\":[{\"Name\":\"\xff\"}]}", false, std::nullopt},
      // Members are found as by name everywhere: the exact name, else the
      // least name in byte order that is equal without regard to case.
      {R"({"items":5,"Items":[{"Name":"exact"}],"ITEMS":[]})", true, ItemList{{"exact", "", ""}}},
      {R"({"items":[{"name":"b"}],"ITEMS":[{"NAME":"a"}]})", true, ItemList{{"a", "", ""}}},
      {R"({"Items":[{"name":"b","Name":"a","NAME":1}]})", true, ItemList{{"a", "", ""}}},
      {R"({"Items":[],"Items":[{"Name":"last"}]})", true, ItemList{{"last", "", ""}}},
      // Fields that the names-only reading does not keep are checked all the same.
      {R"({"Items":[{"Name":"a","GUID":5}]})", false, std::nullopt},
      {R"({"Items":[{"Name":"a","URL":"\udc00"}]})", false, std::nullopt},
      {"{\"Items\":[{\"Name\":\"a\",\"guid\":\"g\n\"}]}", false, std::nullopt},
      {R"({"Items":[{"Name":"a","GUID":null,"URL":"u\"\\\/\u00e9"}]})", true,
       ItemList{{"a", "", "u\"\\/\xc3\xa9"}}},
  };
  for (const auto& c : cases) {
    auto entry = DecodeCacheEntry(c.text);
    ASSERT_EQ(entry.has_value(), c.decodes) << c.text;
    auto names = DecodeCacheNames(c.text);
    ASSERT_EQ(names.has_value(), c.decodes) << c.text;
    // Items are compared only when the text decodes; both decoders have already agreed that it
    // did.
    if (entry) {
      EXPECT_EQ(entry->Items, c.items) << c.text;
      // The names reading must have a list exactly when the full reading does.
      ASSERT_EQ(names->Items.has_value(), c.items.has_value()) << c.text;
      if (names->Items) {
        std::vector<std::string> expected;
        // The expected names are taken from the full items, in the same order.
        for (const Item& item : *c.items) expected.push_back(item.Name);
        EXPECT_EQ(*names->Items, expected) << c.text;
      }
      // The two readings must give the same expiry even when there is no list.
      EXPECT_EQ(names->Expires, entry->Expires) << c.text;
    }
  }
  // No "Expires" reads as long ago: stale.
  EXPECT_EQ(DecodeCacheEntry(R"({"Items":[]})")->Expires, TimePoint());
}

}  // namespace
}  // namespace zorvit::cf
