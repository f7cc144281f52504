#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "board/grid.hpp"
#include "board/step_file.hpp"

namespace sudoku {

// The printout of a board, built once for both outputs: 13 lines of 25
// characters (separators and rows of three boxes), on the console each with a
// line break, in the step file under a "Pas nou" header and an empty line, the
// last line without a line break. Cells are expected to hold 0..9.
class BoardText {
 public:
  explicit BoardText(const Grid& matrix);

  std::string_view console() const;
  std::string_view stepFile() const;

 private:
  std::string text_;
};

// Prints the board on `console` and replaces the step file with it; returns
// how the step file's save went. The screen shows the board either way.
Status write(const Grid& matrix, std::ostream& console, StepFile& stepFile);

}  // namespace sudoku
