#pragma once

#include <istream>
#include <ostream>

#include "board/blanking.hpp"
#include "board/step_file.hpp"

namespace sudoku {

// Runs the game from sign-in to its end on `in` and `out`, from the starting
// board, with the step file in the working directory unless `stepFile` says
// otherwise. Returns the exit status: 0, also when input ends early.
int playGame(std::istream& in, std::ostream& out, const Clock& clock,
             const StepFile& stepFile = StepFile());

}  // namespace sudoku
