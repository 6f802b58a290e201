#pragma once
// Rows of text cells in aligned columns. Widths are measured without colour
// sequences and with wide characters counted double; cells may span several
// lines. Printing is incremental: the header goes out once and column widths
// only grow, so later rows line up with earlier ones.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/writer.h"

namespace zorvit::terminal {

// Turns a cell's text into the text printed (a colour function, for instance).
using Transformer = std::function<std::string(std::string_view)>;

class Table {
 public:
  // Column 0 is coloured as a content header; the other columns print as they are.
  explicit Table(std::vector<std::string> headers);

  // The header row is neither measured nor printed.
  void NoHeaders();
  // Replaces the transformer of column `column`.
  void SetTransformer(std::size_t column, Transformer transformer);
  // Appends a row; cells beyond the last column are ignored.
  void Add(std::vector<std::string> cells);
  // Prints the header (the first time) and the rows added since the last print.
  void PrintTo(Writer& out);

 private:
  using Transform = std::function<std::string(std::size_t column, std::string_view text)>;
  using Row = std::vector<std::string>;

  std::size_t Measure(const Row& row, const Transform& transform);
  void PrintRow(Writer& out, const Row& row, std::size_t height, const Transform& transform) const;
  void PrintCell(std::string& line, std::size_t column, std::size_t last, std::string_view text,
                 const Transform& transform) const;
  std::string TransformCell(std::size_t column, std::string_view text) const;

  std::vector<std::string> headers_;
  bool headerPrinted_ = false;
  std::vector<std::size_t> columnWidth_;
  std::vector<std::size_t> rowHeight_;
  std::vector<Row> rows_;
  std::string colSpacing_ = "   ";
  std::vector<Transformer> transformer_;
};

// Width of `text` on the terminal: characters of a three-byte UTF-8 encoding
// (East Asian wide characters) count 2, every other character 1.
std::size_t VisibleWidth(std::string_view text);

}  // namespace zorvit::terminal
