#include "board/blanking.hpp"

#include <algorithm>
#include <random>

namespace sudoku {

void random(Board& board, int count, const Clock& clock) {
  // Seeded at every blanking, so two blankings in the same second draw the
  // same cells.
  std::mt19937 generator(static_cast<std::mt19937::result_type>(clock()));
  // Cells are drawn with replacement until enough filled ones are hit; the
  // target is capped so that an oversized count cannot loop for ever.
  const int target =
      std::min(count, kGridSize * kGridSize - countEmpty(board.matrix));
  for (int index = 0; index < target;) {
    const auto line = generator() % kGridSize;
    const auto column = generator() % kGridSize;
    int& cell = board.matrix[line][column];
    if (cell != 0) {
      cell = 0;
      board.matrix1[line][column] = false;
      ++index;
    }
  }
}

}  // namespace sudoku
