#include "terminal/table.h"

#include <algorithm>
#include <utility>

#include "base/strings.h"
#include "terminal/color.h"

namespace zorvit::terminal {
namespace {

// Only trailing blanks go; leading blanks are part of the cell's layout.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::size_t MeasuredWidth(std::string_view transformed) {
  return VisibleWidth(Trim(Decolorize(Trim(transformed))));
}

std::string HeaderTransform(std::size_t, std::string_view text) {
  return HeaderColor(text);
}

}  // namespace

std::size_t VisibleWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    bool complete = i + length <= text.size();
    for (std::size_t k = 1; complete && k < length; ++k)
      complete = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (!complete) length = 1;  // a stray byte counts as one character
    width += length == 3 ? 2 : 1;
    i += length;
  }
  return width;
}

Table::Table(std::vector<std::string> headers)
    : headers_(std::move(headers)),
      columnWidth_(headers_.size(), 0),
      transformer_(headers_.size(), [](std::string_view text) { return std::string(text); }) {
  if (!transformer_.empty()) transformer_[0] = TableContentHeaderColor;
}

void Table::NoHeaders() {
  headerPrinted_ = true;
}

void Table::SetTransformer(std::size_t column, Transformer transformer) {
  if (column < transformer_.size()) transformer_[column] = std::move(transformer);
}

void Table::Add(std::vector<std::string> cells) {
  rows_.push_back(std::move(cells));
}

void Table::PrintTo(Writer& out) {
  Transform header = HeaderTransform;
  Transform content = [this](std::size_t column, std::string_view text) {
    return TransformCell(column, text);
  };

  rowHeight_.clear();
  if (!headerPrinted_) rowHeight_.push_back(Measure(headers_, header));
  for (const Row& row : rows_) rowHeight_.push_back(Measure(row, content));

  std::size_t index = 0;
  if (!headerPrinted_) {
    PrintRow(out, headers_, rowHeight_[index++], header);
    headerPrinted_ = true;
  }
  for (const Row& row : rows_) PrintRow(out, row, rowHeight_[index++], content);
  rows_.clear();
}

std::string Table::TransformCell(std::size_t column, std::string_view text) const {
  return transformer_[column](text);
}

std::size_t Table::Measure(const Row& row, const Transform& transform) {
  std::size_t height = 0;
  std::size_t columns = std::min(row.size(), headers_.size());
  for (std::size_t c = 0; c < columns; ++c) {
    std::vector<std::string> lines = base::Split(row[c], "\n");
    height = std::max(height, lines.size());
    for (const std::string& line : lines)
      columnWidth_[c] = std::max(columnWidth_[c], MeasuredWidth(transform(c, Trim(line))));
  }
  return height;
}

void Table::PrintRow(Writer& out, const Row& row, std::size_t height,
                     const Transform& transform) const {
  std::size_t columns = std::min(row.size(), headers_.size());
  std::size_t last = columns == 0 ? 0 : columns - 1;
  std::string text;
  if (height <= 1) {
    for (std::size_t c = 0; c < columns; ++c) PrintCell(text, c, last, row[c], transform);
    text += '\n';
  } else {
    std::vector<std::vector<std::string>> cellLines;
    for (std::size_t c = 0; c < columns; ++c) {
      cellLines.push_back(base::Split(row[c], "\n"));
      cellLines.back().resize(height);
    }
    for (std::size_t i = 0; i < height; ++i) {
      for (std::size_t c = 0; c < columns; ++c)
        PrintCell(text, c, last, cellLines[c][i], transform);
      text += '\n';
    }
  }
  out.Write(text);
}

void Table::PrintCell(std::string& line, std::size_t column, std::size_t last,
                      std::string_view text, const Transform& transform) const {
  std::string shown(Trim(transform(column, Trim(text))));
  line += shown;
  if (column < last) {
    std::size_t width = MeasuredWidth(shown);
    if (width < columnWidth_[column]) line.append(columnWidth_[column] - width, ' ');
    line += colSpacing_;
  }
}

}  // namespace zorvit::terminal
