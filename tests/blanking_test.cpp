#include "board/blanking.hpp"

#include <gtest/gtest.h>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using testing::kFixedClock;

// Exactly the emptied cells lose their marks; every other cell still holds
// the solution and stays a given.
void expectCut(const Board& board, int expectedEmpty) {
  EXPECT_EQ(countEmpty(board.matrix), expectedEmpty);
  for (int i = 0; i < kGridSize; ++i) {
    for (int j = 0; j < kGridSize; ++j) {
      const bool empty = board.matrix[i][j] == 0;
      EXPECT_EQ(board.matrix1[i][j], !empty) << i << "," << j;
      if (!empty) {
        EXPECT_EQ(board.matrix[i][j], board.correct[i][j]);
      }
    }
  }
}

TEST(Blanking, EmptiesExactlyTheAskedCells) {
  const struct {
    int count;
    int expectedEmpty;
  } cases[] = {{0, 0},   {-5, 0},  {1, 1},   {10, 10},
               {30, 30}, {81, 81}, {82, 81}, {500, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Board board = startingBoard();
    random(board, c.count, kFixedClock);
    expectCut(board, c.expectedEmpty);
  }
}

TEST(Blanking, CountsOnlyCellsItEmpties) {
  Board board = startingBoard();
  random(board, 40, kFixedClock);
  // The same seed draws the same cells again; they are already empty, so
  // further ones must be found.
  random(board, 30, kFixedClock);
  expectCut(board, 70);
  random(board, 20, kFixedClock);
  expectCut(board, 81);
}

TEST(Blanking, IsSeededFromTheClockAtEveryCall) {
  Board first = startingBoard();
  Board second = startingBoard();
  random(first, 10, kFixedClock);
  random(second, 10, kFixedClock);
  EXPECT_EQ(first.matrix, second.matrix);

  Board other = startingBoard();
  random(other, 10, [] { return testing::kFixedSeconds + 1; });
  EXPECT_NE(first.matrix, other.matrix);
}

}  // namespace
}  // namespace sudoku
