#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "board/grid.hpp"

namespace sudoku {

// The printout of a board, built once for both outputs: 13 lines of 25
// characters (separators and rows of three boxes), on the screen each with a
// line break, in the step file under a "Pas nou" header and an empty line, the
// last line without a line break. Cells are expected to hold 0..9.
class BoardText {
 public:
  explicit BoardText(const Grid& matrix);

  std::string_view screen() const;
  std::string_view stepFile() const;

 private:
  std::string text_;
};

// Where the board's copy goes after each printout: the step file, whose save
// (after the screen's) and whose failures are the game's business.
class BoardCopy {
 public:
  virtual ~BoardCopy() = default;
  // Takes `text` as what the copy is to hold.
  virtual void take(std::string_view text) = 0;
};

// Prints the board on `screen` and hands its copy the same board.
void write(const Grid& matrix, std::ostream& screen, BoardCopy& copy);

}  // namespace sudoku
