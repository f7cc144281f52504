#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "platform/file_system.hpp"
#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

namespace fs = std::filesystem;
using testing::listFolder;
using testing::readFile;
using testing::ScopedTempDir;

TEST(FileSystem, NewFileIsCreatedOnlyUnderAFreeName) {
  ScopedTempDir folder;
  std::ofstream(folder.path() / "Ana") << "continut vechi";
  fs::create_directory(folder.path() / "Ion");
  EXPECT_FALSE(createNewFile(folder.path() / "Ana"));
  EXPECT_FALSE(createNewFile(folder.path() / "Ion"));
  EXPECT_EQ(readFile(folder.path() / "Ana"), "continut vechi");
  EXPECT_TRUE(fs::is_empty(folder.path() / "Ion"));
  ASSERT_TRUE(createNewFile(folder.path() / "Maria"));
  EXPECT_EQ(readFile(folder.path() / "Maria"), "");
}

// Romanian letters typed at the console reach the file name as letters.
TEST(FileSystem, NamesFromTheConsoleKeepTheirLetters) {
  const UINT codePage = GetConsoleCP() == 0 ? CP_UTF8 : GetConsoleCP();
  const std::wstring name = L"\u0218tefan \u0102\u00ee\u00e2\u021b";
  char bytes[64] = {};
  const int length = WideCharToMultiByte(codePage, 0, name.c_str(),
                                         static_cast<int>(name.size()), bytes,
                                         sizeof bytes, nullptr, nullptr);
  ASSERT_GT(length, 0);
  EXPECT_EQ(
      pathFromConsole(std::string(bytes, static_cast<std::size_t>(length)))
          .wstring(),
      name);
}

TEST(FileSystem, SaveWritesWindowsLineBreaksAndTakesNoNameInUse) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  const fs::path taken = firstTemporaryName(target);
  fs::create_directory(taken);
  std::ofstream(target) << "o tabla veche, mai lunga decat cea noua";
  ASSERT_TRUE(replaceFile(target, "Pas nou\n\n+---+"));
  EXPECT_EQ(readFile(target), "Pas nou\r\n\r\n+---+");
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_EQ(listFolder(folder.path()).size(), 2u);
}

// A viewer that holds the step file open keeps the old board there, and the
// save fails without leaving its temporary file.
TEST(FileSystem, StepFileHeldOpenByAViewer) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  std::ofstream(target) << "vechi";
  const HANDLE viewer =
      CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(replaceFile(target, "nou"));
  CloseHandle(viewer);
  EXPECT_EQ(readFile(target), "vechi");
  EXPECT_EQ(listFolder(folder.path()),
            std::vector<std::string>{"WriteEasy.txt"});
}

}  // namespace
}  // namespace sudoku
