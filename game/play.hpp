#pragma once

#include <istream>
#include <ostream>

#include "board/blanking.hpp"
#include "board/step_file.hpp"

namespace sudoku {

// The game's exit statuses.
inline constexpr int kExitPlayed = 0;        // played out, or input ended
inline constexpr int kExitInputFailed = 1;   // standard input can't be read
inline constexpr int kExitOutputFailed = 2;  // the screen can't be written

// Runs the game from sign-in to its end on `in` and `out`, from the starting
// board, with the step file in the working directory unless `stepFile` says
// otherwise. Returns the exit status: kExitPlayed also when input ends early;
// the others when reading `in` throws InputFailed or `out` fails.
int playGame(std::istream& in, std::ostream& out, const Clock& clock,
             const StepFile& stepFile = StepFile());

}  // namespace sudoku
