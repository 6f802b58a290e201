#include "terminal/table.h"

#include <gtest/gtest.h>

#include "terminal/color.h"
#include "terminal/color_guard.h"

namespace zorvit::terminal {
namespace {

std::string Render(Table& table) {
  StringWriter out;
  table.PrintTo(out);
  return out.text();
}

TEST(TableTest, AlignsColumnsToTheWidestCell) {
  ColorGuard color(false);
  Table table({"Name", "Value"});
  table.Add({"a", "1"});
  table.Add({"long name", "2"});
  EXPECT_EQ(Render(table),
            "Name        Value\n"
            "a           1\n"
            "long name   2\n");
}

TEST(TableTest, ColouredCellsArePaddedByTheirVisibleWidth) {
  Table plain({"Name", "Value"});
  plain.Add({"a", "1"});
  plain.Add({"long name", "2"});
  std::string uncoloured;
  {
    ColorGuard color(false);
    uncoloured = Render(plain);
  }

  ColorGuard color(true);
  Table table({"Name", "Value"});
  table.Add({"a", "1"});
  table.Add({"long name", "2"});
  std::string coloured = Render(table);
  EXPECT_EQ(Decolorize(coloured), uncoloured);
  EXPECT_EQ(coloured, HeaderColor("Name") + "        " + HeaderColor("Value") + "\n" +
                          TableContentHeaderColor("a") + "           1\n" +
                          TableContentHeaderColor("long name") + "   2\n");
}

TEST(TableTest, Layouts) {
  ColorGuard color(false);
  struct Case {
    const char* name;
    std::vector<std::vector<std::string>> rows;
    std::string want;
  } cases[] = {
      // The first line of a multi-line row carries x and z; the second ends in blanks.
      {"multi-line cell", {{"x\ny", "z"}}, "x   z\ny   \n"},
      {"shorter cell padded to the tallest", {{"a", "1\n2\n3"}}, "a   1\n    2\n    3\n"},
      // A three-byte character is two columns wide.
      {"wide character", {{"日", "1"}, {"a", "2"}}, "日   1\na    2\n"},
      {"extra cells ignored", {{"1", "2", "3"}}, "1   2\n"},
      {"missing cells print nothing", {{"x"}, {"yy", "z"}}, "x\nyy   z\n"},
      {"trailing blanks trimmed, leading kept", {{"  a \t", "b  "}}, "  a   b\n"},
      {"empty row", {{}}, "\n"},
  };
  for (const Case& c : cases) {
    Table table({"A", "B"});
    table.NoHeaders();
    for (const auto& row : c.rows) table.Add(row);
    EXPECT_EQ(Render(table), c.want) << c.name;
  }
}

TEST(TableTest, VisibleWidthCountsThreeByteCharactersTwice) {
  struct Case {
    std::string text;
    std::size_t want;
  } cases[] = {
      {"", 0},  {"abc", 3},  {"日本", 4}, {"é", 1},
      {"😀", 1}, {"a日b", 4}, {"\xff", 1}, {"\xe6\x97", 2},
  };
  for (const Case& c : cases) EXPECT_EQ(VisibleWidth(c.text), c.want) << c.text;
}

TEST(TableTest, PrintsIncrementallyWithGrowingWidths) {
  ColorGuard color(false);
  Table table({"Name", "Value"});
  table.Add({"a", "1"});
  EXPECT_EQ(Render(table), "Name   Value\na      1\n");

  // The header is not printed again; the new rows use the widths of both prints.
  table.Add({"longer", "2"});
  table.Add({"b", "3"});
  EXPECT_EQ(Render(table), "longer   2\nb        3\n");

  // Widths never shrink.
  table.Add({"c", "4"});
  EXPECT_EQ(Render(table), "c        4\n");
  EXPECT_EQ(Render(table), "");
}

TEST(TableTest, HeaderOnlyTablePrintsItsHeaderOnce) {
  ColorGuard color(false);
  Table table({"Name", "Value"});
  EXPECT_EQ(Render(table), "Name   Value\n");
  EXPECT_EQ(Render(table), "");
}

TEST(TableTest, TransformersApplyToDataCellsOnly) {
  ColorGuard color(false);
  Table table({"Name", "Value"});
  table.SetTransformer(1, [](std::string_view text) { return "<" + std::string(text) + ">"; });
  table.Add({"a", "1"});
  table.Add({"bb", "2"});
  EXPECT_EQ(Render(table), "Name   Value\na      <1>\nbb     <2>\n");
}

}  // namespace
}  // namespace zorvit::terminal
