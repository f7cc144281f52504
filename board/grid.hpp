#pragma once

#include <array>

namespace sudoku {

// Rows and columns of the board; cells are numbered 0..8 inside the game.
inline constexpr int kGridSize = 9;
// Rows and columns of one box.
inline constexpr int kBoxSize = 3;

// A board addressed as [row][column], 0..8 from the top left; 0 is an empty
// cell and 1..9 are digits.
using Grid = std::array<std::array<int, kGridSize>, kGridSize>;

// One flag a cell: set while the cell is a given, which the player may
// neither fill nor erase.
using Marks = std::array<std::array<bool, kGridSize>, kGridSize>;

// The three grids of a run: the play grid, the solution it is compared with,
// and the given marks. A run makes one and keeps working on it in place.
struct Board {
  Grid matrix;
  Grid correct;
  Marks matrix1;
};

// The one built-in solved grid every puzzle is cut from.
const Grid& startingGrid();

// A board as a run starts: both grids hold the starting grid, every cell a
// given.
Board startingBoard();

// How many cells of `matrix` are empty.
int countEmpty(const Grid& matrix);

}  // namespace sudoku
