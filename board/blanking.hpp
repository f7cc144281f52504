#pragma once

#include <cstdint>
#include <functional>

#include "board/grid.hpp"

namespace sudoku {

// The calendar time in whole seconds; tests hand in a fixed one.
using Clock = std::function<std::int64_t()>;

// Cuts a puzzle: empties `count` filled cells of the play grid, drawn at
// random with a generator seeded from `clock` at every call, and clears their
// given marks. A count of 0 or less empties nothing; a count above the number
// of filled cells empties every filled cell.
void random(Board& board, int count, const Clock& clock);

}  // namespace sudoku
