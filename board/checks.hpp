#pragma once

#include "board/grid.hpp"

namespace sudoku {

// The placement tests take 0-based `line` and `column` and a `value` 1..9.
// None of them leaves out the asked-about cell: a cell already holding
// `value` makes them fail.

// True when `value` is in no cell of row `line`.
bool checkLine(int line, int value, const Grid& matrix);

// True when `value` is in no cell of column `column`.
bool checkColumn(int column, int value, const Grid& matrix);

// True when `value` is in no cell of the 3 by 3 box holding the cell.
bool checkSquare(int line, int column, int value, const Grid& matrix);

// The row, column and box tests in that order, each only if the one before
// passed. Looks at the play grid alone, never at the solution.
bool valid(int line, int column, int value, const Grid& matrix);

// True when every cell of `matrix` is filled and equal to `correct`.
bool checkFinal(const Grid& matrix, const Grid& correct);

}  // namespace sudoku
