#pragma once

#include <ostream>

#include "board/blanking.hpp"
#include "board/grid.hpp"
#include "board/printout.hpp"
#include "board/step_file.hpp"
#include "game/reader.hpp"

namespace sudoku {

// What the dialogues talk through: the player's replies, the screen, the step
// file that follows every board shown, and the clock that seeds blanking.
struct Console {
  Reader& reader;
  std::ostream& out;
  const StepFile& stepFile;
  const Clock& clock;

  // Shows the play grid on the screen and in the step file.
  void show(const Grid& matrix) const { write(matrix, out, stepFile); }
};

}  // namespace sudoku
