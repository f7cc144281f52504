#include "board/checks.hpp"

#include <gtest/gtest.h>

#include <utility>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using testing::gridFromRows;

TEST(Checks, FullGridRefusesEveryValueEverywhere) {
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      for (int v = 1; v <= 9; ++v) {
        EXPECT_FALSE(valid(i, j, v, startingGrid()))
            << i << "," << j << "=" << v;
      }
    }
  }
}

TEST(Checks, OnlyTheMissingValuePassesInABlankedCell) {
  Grid grid = startingGrid();
  grid[0][0] = 0;
  for (int v = 1; v <= 9; ++v) {
    EXPECT_EQ(valid(0, 0, v, grid), v == 1) << v;
  }
}

// A grid of zeros with one value placed tells exactly which cells each test
// looks at.
TEST(Checks, EachTestLooksAtItsOwnCells) {
  const struct {
    int line, column;               // where the 5 stands
    bool line4, column7, square47;  // row 4, column 7, box of (4, 7) pass
  } cases[] = {
      {4, 0, false, true, true}, {0, 7, true, false, true},
      {3, 6, true, true, false}, {5, 8, true, true, false},
      {3, 8, true, true, false}, {5, 6, true, true, false},
      {2, 6, true, true, true},  {6, 8, true, true, true},
      {3, 5, true, true, true},  {4, 7, false, false, false},
  };
  for (const auto& c : cases) {
    Grid grid{};
    grid[c.line][c.column] = 5;
    SCOPED_TRACE(::testing::Message() << c.line << "," << c.column);
    EXPECT_EQ(checkLine(4, 5, grid), c.line4);
    EXPECT_EQ(checkColumn(7, 5, grid), c.column7);
    EXPECT_EQ(checkSquare(4, 7, 5, grid), c.square47);
    EXPECT_EQ(valid(4, 7, 5, grid), c.line4 && c.column7 && c.square47);
    EXPECT_TRUE(valid(4, 7, 6, grid));
  }
}

TEST(Checks, ValidIgnoresTheSolution) {
  // 2 breaks no rule in an otherwise empty grid, though the solution has 1.
  EXPECT_TRUE(valid(0, 0, 2, Grid{}));
}

TEST(Checks, CheckFinal) {
  const Grid& solution = startingGrid();
  Grid oneEmpty = solution;
  oneEmpty[8][8] = 0;
  Grid swapped = solution;
  std::swap(swapped[3][0], swapped[3][1]);
  // Valid Sudoku, but not the built-in one: rows 1 and 2 exchanged.
  Grid other = solution;
  std::swap(other[0], other[1]);
  EXPECT_TRUE(checkFinal(solution, solution));
  EXPECT_FALSE(checkFinal(oneEmpty, solution));
  EXPECT_FALSE(checkFinal(swapped, solution));
  EXPECT_FALSE(checkFinal(other, solution));
  EXPECT_FALSE(checkFinal(Grid{}, Grid{}));
}

}  // namespace
}  // namespace sudoku
