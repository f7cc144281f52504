/*
 * Supplies the solved grid and the board built from it, and counts empty cells.
 */
#include "board/grid.hpp"

namespace sudoku {

const Grid& startingGrid() {
  // A single static object, so the returned reference stays good after the call.
  static const Grid kStarting = {{
      {1, 5, 4, 8, 7, 3, 2, 9, 6},
      {3, 8, 6, 5, 9, 2, 7, 1, 4},
      {7, 2, 9, 6, 4, 1, 8, 3, 5},
      {8, 6, 3, 7, 2, 5, 1, 4, 9},
      {9, 7, 5, 3, 1, 4, 6, 2, 8},
      {4, 1, 2, 9, 6, 8, 3, 5, 7},
      {6, 3, 1, 4, 5, 7, 9, 8, 2},
      {5, 9, 8, 2, 3, 6, 4, 7, 1},
      {2, 4, 7, 1, 8, 9, 5, 6, 3},
  }};
  return kStarting;
}

Board startingBoard() {
  // The empty braces clear every mark; the loop below then sets them all.
  Board board{startingGrid(), startingGrid(), {}};
  for (auto& row : board.matrix1) row.fill(true);
  return board;
}

int countEmpty(const Grid& matrix) {
  int empty = 0;
  for (const auto& row : matrix) {
    for (int cell : row) empty += cell == 0 ? 1 : 0;
  }
  return empty;
}

}  // namespace sudoku
