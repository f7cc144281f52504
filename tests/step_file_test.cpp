#include "board/step_file.hpp"

#include <gtest/gtest.h>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using testing::readFile;
using testing::ScopedTempDir;

TEST(StepFile, ReplacesTheWholeFile) {
  ScopedTempDir folder;
  const StepFile stepFile(folder.path());
  EXPECT_EQ(stepFile.path(), folder.path() / "WriteEasy.txt");
  ASSERT_TRUE(stepFile.replace("a longer first text"));
  ASSERT_TRUE(stepFile.replace("short"));
  EXPECT_EQ(readFile(stepFile.path()), "short");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// A folder in the way, or no folder at all: nothing is written, nothing is
// left behind, and what stood there stays.
TEST(StepFile, FailureLeavesNoTemporaryFile) {
  ScopedTempDir folder;
  std::filesystem::create_directory(folder.path() / "WriteEasy.txt");
  const StepFile blocked(folder.path());
  EXPECT_FALSE(blocked.replace("board"));
  EXPECT_TRUE(std::filesystem::is_directory(blocked.path()));

  const StepFile missing(folder.path() / "missing");
  EXPECT_FALSE(missing.replace("board"));

  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace sudoku
