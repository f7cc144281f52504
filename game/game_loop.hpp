#pragma once

#include "game/session.hpp"

namespace sudoku {

// One game: cuts a puzzle of `spaceFree` cells (then 1, 2, ... more each
// replay), runs the action menu until the board equals the solution, and
// offers another puzzle; returns when the player declines. `scor` carries
// over from puzzle to puzzle.
void solveSudoku(Session& session, Board& board, int& spaceFree, int& scor);

}  // namespace sudoku
