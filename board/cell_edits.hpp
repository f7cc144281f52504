#pragma once

#include "board/grid.hpp"

namespace sudoku {

// Puts `value` (1..9, range-tested by the caller) into the cell at 0-based
// `line` and `column` if it is neither a given nor filled, and lowers
// `spaceFree`; otherwise changes nothing.
void addValue(Board& board, int line, int column, int value, int& spaceFree);

// Erases the cell if it is neither a given nor empty, raises `spaceFree` and
// returns true; otherwise changes nothing and returns false, for the dialogue
// to tell the player.
bool Elimin(Board& board, int line, int column, int& spaceFree);

}  // namespace sudoku
