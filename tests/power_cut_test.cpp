#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/play.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

// A whole scripted game cut by a power failure at every call it makes, and
// at every number of its directory changes that could have reached the disk
// by then: the step file is missing only while no save's rename has reached
// the disk, and is otherwise a whole board the game printed. At most one
// temporary file is ever left.
TEST(PowerCut, StepFileIsMissingOrAWholeBoardShown) {
  const Board board = testing::blankedBoard(kLevelCounts[0]);
  // A puzzle solved with a check, an erase and a redraw on the way, another
  // started, redrawn, then input ends.
  const std::string replies =
      "Ana\n1\n1\n3\n2 1 1\n" + testing::fillReplies(board) + "1\n3\n3\n";
  MemoryFileSystem memory;
  FaultFileSystem files(memory);
  std::stringbuf in(replies);
  std::ostringstream screen;
  std::ostringstream errors;
  int cuts = 0;
  const auto cut = [&] {
    if (::testing::Test::HasFatalFailure()) return;  // told once is enough
    const std::vector<std::string> boards = testing::boardsShown(screen.str());
    const std::set<std::string> shown(boards.begin(), boards.end());
    bool saved = false;
    for (const FaultFileSystem::Disk& disk : files.disksAfterCut()) {
      ++cuts;
      const auto stepFile = disk.find("WriteEasy.txt");
      if (stepFile == disk.end()) {
        ASSERT_FALSE(saved) << "the step file was lost after cut " << cuts;
        continue;
      }
      saved = true;
      ASSERT_EQ(shown.count(stepFile->second), 1u)
          << "cut " << cuts << " left the step file as:\n"
          << stepFile->second;
      int others = 0;
      for (const auto& [name, bytes] : disk) {
        others += name != "Ana" && name != "WriteEasy.txt";
      }
      ASSERT_LE(others, 1) << "cut " << cuts;
    }
  };
  files.beforeEachCall([&](FaultFileSystem::Call) { cut(); });
  const int status = playGame(in, screen, errors, testing::kFixedClock, files);
  cut();
  EXPECT_EQ(status, kExitPlayed);
  EXPECT_EQ(errors.str(), "");
  EXPECT_GT(testing::boardsShown(screen.str()).size(), 10u);
}

}  // namespace
}  // namespace sudoku
