#pragma once

#include "game/console.hpp"

namespace sudoku {

// The main menu with its help text, then the level menu; a level choice plays
// one game (solveSudoku) and returns when it ends.
void read_menu(Console& console, Board& board);

}  // namespace sudoku
