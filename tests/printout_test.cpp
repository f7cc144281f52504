/*
 * Holds the printed board to exact bytes, on the screen and in the step file. A literal board
 * fixes the whole layout, a grid with zeros fixes how empty cells look, and write() is then
 * compared with BoardText, which the earlier tests have pinned.
 */
#include "board/printout.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using testing::gridFromRows;

constexpr std::string_view kStartingBoard =
    "+-------+-------+-------+\n"
    "| 1 5 4 | 8 7 3 | 2 9 6 |\n"
    "| 3 8 6 | 5 9 2 | 7 1 4 |\n"
    "| 7 2 9 | 6 4 1 | 8 3 5 |\n"
    "+-------+-------+-------+\n"
    "| 8 6 3 | 7 2 5 | 1 4 9 |\n"
    "| 9 7 5 | 3 1 4 | 6 2 8 |\n"
    "| 4 1 2 | 9 6 8 | 3 5 7 |\n"
    "+-------+-------+-------+\n"
    "| 6 3 1 | 4 5 7 | 9 8 2 |\n"
    "| 5 9 8 | 2 3 6 | 4 7 1 |\n"
    "| 2 4 7 | 1 8 9 | 5 6 3 |\n"
    "+-------+-------+-------+\n";

TEST(Printout, StartingGridOnTheScreenAndInTheStepFile) {
  const BoardText text(startingGrid());
  EXPECT_EQ(text.screen(), kStartingBoard);
  std::string file = "Pas nou\n\n" + std::string(kStartingBoard);
  // The step file stops at the last plus sign, without the newline that the screen gets.
  file.pop_back();
  EXPECT_EQ(text.stepFile(), file);
}

TEST(Printout, EmptyCellsPrintAsZero) {
  const Grid grid = gridFromRows({"054873296", "386592714", "729641835",
                                  "863725149", "975314628", "412968357",
                                  "631457982", "598236471", "247189560"});
  const BoardText text(grid);
  const std::string_view screen = text.screen();
  // Lines are 26 bytes with the newline: offset 26 skips the top rule, and size - 52 lands on the
  // ninth row, before the closing rule.
  EXPECT_EQ(screen.substr(26, 26), "| 0 5 4 | 8 7 3 | 2 9 6 |\n");
  EXPECT_EQ(screen.substr(screen.size() - 52, 26),
            "| 2 4 7 | 1 8 9 | 5 6 0 |\n");
}

// Records what it is handed.
class Copy final : public BoardCopy {
 public:
  // Kept as a string, so it outlasts the view.
  void take(std::string_view text) override { taken.emplace_back(text); }
  std::vector<std::string> taken;
};

TEST(Printout, WriteShowsTheBoardAndHandsItsCopyTheSame) {
  Copy copy;
  std::ostringstream screen;
  Grid grid = startingGrid();
  write(grid, screen, copy);
  // Changing a cell between the calls shows that the second write prints the grid as it is by
  // then.
  grid[0][0] = 0;
  write(grid, screen, copy);

  const BoardText second(grid);
  EXPECT_EQ(screen.str(),
            std::string(kStartingBoard) + std::string(second.screen()));
  EXPECT_EQ(copy.taken, (std::vector<std::string>{
                            std::string(BoardText(startingGrid()).stepFile()),
                            std::string(second.stepFile())}));
}

}  // namespace
}  // namespace sudoku
