/*
 * Checks that putting and erasing a value keep the board and the caller's count of empty cells in
 * step. An accepted edit moves the count by exactly one, and a refused edit leaves both as they
 * were.
 */
#include "board/cell_edits.hpp"

#include <gtest/gtest.h>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

TEST(CellEdits, EveryCellIsAGivenAtStart) {
  Board board = startingBoard();
  int spaceFree = 0;
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      EXPECT_FALSE(Elimin(board, i, j, spaceFree)) << i << "," << j;
    }
  }
  EXPECT_EQ(spaceFree, 0);
  EXPECT_EQ(board.matrix, startingGrid());
}

TEST(CellEdits, PutAndEraseOnABlankedCell) {
  Board board = testing::blankedBoard(10);
  const auto [line, column] = testing::emptyCells(board.matrix).front();
  int spaceFree = 10;

  // A wrong value is put all the same; a second put is refused.
  const int wrong = board.correct[line][column] % 9 + 1;
  // A solution of 4 gives 5 here and 9 wraps round to 1, so the value is in range yet never the
  // right one.
  addValue(board, line, column, wrong, spaceFree);
  EXPECT_EQ(board.matrix[line][column], wrong);
  EXPECT_EQ(spaceFree, 9);
  addValue(board, line, column, board.correct[line][column], spaceFree);
  EXPECT_EQ(board.matrix[line][column], wrong);
  EXPECT_EQ(spaceFree, 9);

  EXPECT_TRUE(Elimin(board, line, column, spaceFree));
  EXPECT_EQ(board.matrix[line][column], 0);
  EXPECT_EQ(spaceFree, 10);
  // The cell is already empty, so a second erase must not raise the count again.
  EXPECT_FALSE(Elimin(board, line, column, spaceFree));
  EXPECT_EQ(spaceFree, 10);
}

// The mark alone refuses a put, even where the cell holds 0.
TEST(CellEdits, AGivenRefusesAPut) {
  Board board = startingBoard();
  board.matrix[0][0] = 0;
  int spaceFree = 1;
  addValue(board, 0, 0, 1, spaceFree);
  EXPECT_EQ(board.matrix[0][0], 0);
  EXPECT_EQ(spaceFree, 1);
}

}  // namespace
}  // namespace sudoku
