#pragma once

#include "game/session.hpp"

namespace sudoku {

// One add move: asks for row, column and value (1..9, asked again until all
// three are in range), offers a placement check (while `verif` lasts; each
// one asked costs points from `scor`), puts the value and shows the board.
void click_ADD(Session& session, Board& board, int& spaceFree, int& verif,
               int& scor);

// One erase move: asks for row and column (1..9), erases the cell or tells
// the player it can't be erased, and shows the board.
void click_ELIMINE(Session& session, Board& board, int& spaceFree);

}  // namespace sudoku
