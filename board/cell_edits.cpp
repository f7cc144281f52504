/*
 * Fills and erases single cells of the play grid, keeping the caller's count of empty cells in
 * step.
 */
#include "board/cell_edits.hpp"

namespace sudoku {

void addValue(Board& board, int line, int column, int value, int& spaceFree) {
  int& cell = board.matrix[line][column];
  // A filled cell must be erased before it takes another value.
  if (board.matrix1[line][column] || cell != 0) return;
  cell = value;
  --spaceFree;
}

bool Elimin(Board& board, int line, int column, int& spaceFree) {
  int& cell = board.matrix[line][column];
  if (board.matrix1[line][column] || cell == 0) return false;
  cell = 0;
  ++spaceFree;
  return true;
}

}  // namespace sudoku
