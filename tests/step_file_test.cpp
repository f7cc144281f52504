#include "board/step_file.hpp"

#include <gtest/gtest.h>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using Names = std::vector<std::string>;

TEST(StepFile, ReplacesTheWholeFileInItsFolder) {
  MemoryFileSystem files;
  const StepFile stepFile(files, "joc");
  EXPECT_EQ(stepFile.path(), std::filesystem::path("joc") / "WriteEasy.txt");
  ASSERT_TRUE(stepFile.replace("a longer first text").ok());
  ASSERT_TRUE(stepFile.replace("short").ok());
  EXPECT_EQ(files.read(stepFile.path()), "short");
  EXPECT_EQ(files.names(), Names{"joc/WriteEasy.txt"});
}

TEST(StepFile, FailureKeepsTheOldFile) {
  MemoryFileSystem files;
  const StepFile stepFile(files);
  files.plantFile("WriteEasy.txt", "vechi");
  files.fail(MemoryFileSystem::Call::kRename, 1, 1);
  const Status status = stepFile.replace("nou");
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.reason().empty());
  EXPECT_EQ(files.read("WriteEasy.txt"), "vechi");
  EXPECT_EQ(files.names(), Names{"WriteEasy.txt"});
}

}  // namespace
}  // namespace sudoku
