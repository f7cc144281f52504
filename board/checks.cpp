/*
 * Tests a digit against a row, a column and a box, and a whole grid against the solution.
 */
#include "board/checks.hpp"

namespace sudoku {

bool checkLine(int line, int value, const Grid& matrix) {
  for (int cell : matrix[line]) {
    if (cell == value) return false;
  }
  return true;
}

bool checkColumn(int column, int value, const Grid& matrix) {
  for (const auto& row : matrix) {
    if (row[column] == value) return false;
  }
  return true;
}

bool checkSquare(int line, int column, int value, const Grid& matrix) {
  const int firstLine = line - line % kBoxSize;
  const int firstColumn = column - column % kBoxSize;
  for (int i = firstLine; i < firstLine + kBoxSize; ++i) {
    for (int j = firstColumn; j < firstColumn + kBoxSize; ++j) {
      if (matrix[i][j] == value) return false;
    }
  }
  return true;
}

bool valid(int line, int column, int value, const Grid& matrix) {
  return checkLine(line, value, matrix) && checkColumn(column, value, matrix) &&
         checkSquare(line, column, value, matrix);
}

bool checkFinal(const Grid& matrix, const Grid& correct) {
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      // An empty cell fails even where `correct` holds 0 too.
      if (matrix[i][j] == 0 || matrix[i][j] != correct[i][j]) return false;
    }
  }
  return true;
}

}  // namespace sudoku
