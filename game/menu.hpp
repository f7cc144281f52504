#pragma once

#include "game/session.hpp"

namespace sudoku {

// The main menu with its help text, then the level menu; a level choice plays
// one game (solveSudoku) and returns when it ends.
void read_menu(Session& session, Board& board);

}  // namespace sudoku
