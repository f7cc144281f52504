/*
 * Builds one text of header and board and serves both outputs as views into it, so the screen and
 * the step file can't differ in their cells.
 */
#include "board/printout.hpp"

#include <cstddef>

namespace sudoku {
namespace {

constexpr std::string_view kHeader = "Pas nou\n\n";
constexpr std::string_view kSeparator = "+-------+-------+-------+\n";
constexpr std::size_t kLineLength = kSeparator.size();  // line break included
// Nine rows, a separator above every third and one at the bottom: 9 + 9 / 3 + 1 = 13.
constexpr std::size_t kLineCount = kGridSize + kGridSize / kBoxSize + 1;

}  // namespace

BoardText::BoardText(const Grid& matrix) {
  text_.reserve(kHeader.size() + kLineCount * kLineLength);
  text_ += kHeader;
  for (int i = 0; i < kGridSize; ++i) {
    if (i % kBoxSize == 0) text_ += kSeparator;
    for (int j = 0; j < kGridSize; ++j) {
      if (j % kBoxSize == 0) text_ += "| ";
      text_ += static_cast<char>('0' + matrix[i][j]);
      text_ += ' ';
    }
    text_ += "|\n";
  }
  text_ += kSeparator;
}

// The view points into `text_` and is good only while this object lives.
std::string_view BoardText::screen() const {
  return std::string_view(text_).substr(kHeader.size());
}

std::string_view BoardText::stepFile() const {
  std::string_view text = text_;
  text.remove_suffix(1);  // the step file ends without a line break
  return text;
}

void write(const Grid& matrix, std::ostream& screen, BoardCopy& copy) {
  const BoardText text(matrix);
  const std::string_view shown = text.screen();
  screen.write(shown.data(), static_cast<std::streamsize>(shown.size()));
  // `text` ends with this function, so a copy that keeps the board must store the characters, not
  // the view.
  copy.take(text.stepFile());
}

}  // namespace sudoku
