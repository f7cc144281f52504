#include "board/printout.hpp"

#include <gtest/gtest.h>

#include <sstream>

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

TEST(Printout, StartingGridOnConsoleAndInStepFile) {
  const BoardText text(startingGrid());
  EXPECT_EQ(text.console(), kStartingBoard);
  std::string file = "Pas nou\n\n" + std::string(kStartingBoard);
  file.pop_back();
  EXPECT_EQ(text.stepFile(), file);
}

TEST(Printout, EmptyCellsPrintAsZero) {
  const Grid grid = gridFromRows({"054873296", "386592714", "729641835",
                                  "863725149", "975314628", "412968357",
                                  "631457982", "598236471", "247189560"});
  const BoardText text(grid);
  const std::string_view console = text.console();
  EXPECT_EQ(console.substr(26, 26), "| 0 5 4 | 8 7 3 | 2 9 6 |\n");
  EXPECT_EQ(console.substr(console.size() - 52, 26),
            "| 2 4 7 | 1 8 9 | 5 6 0 |\n");
}

TEST(Printout, WriteShowsTheBoardAndKeepsOnlyTheLastInTheStepFile) {
  MemoryFileSystem files;
  std::ostringstream errors;
  StepFile stepFile(files, errors);
  std::ostringstream console;
  Grid grid = startingGrid();
  ASSERT_TRUE(write(grid, console, stepFile));
  grid[0][0] = 0;
  ASSERT_TRUE(write(grid, console, stepFile));

  const std::string second(BoardText(grid).console());
  EXPECT_EQ(console.str(), std::string(kStartingBoard) + second);
  EXPECT_EQ(files.read(stepFile.path()),
            "Pas nou\n\n" + second.substr(0, second.size() - 1));
}

TEST(Printout, UnwritableStepFileLeavesTheConsoleAlone) {
  MemoryFileSystem files;
  files.plantFolder("WriteEasy.txt");
  std::ostringstream errors;
  StepFile stepFile(files, errors);
  std::ostringstream console;
  EXPECT_FALSE(write(startingGrid(), console, stepFile));
  EXPECT_EQ(console.str(), kStartingBoard);
}

}  // namespace
}  // namespace sudoku
