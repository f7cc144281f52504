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
using Names = std::vector<std::string>;

Status createAndClose(const fs::path& path) {
  Handle handle = kNoHandle;
  Status status = realFileSystem().createNew(path, false, handle);
  if (status.ok()) status = File(realFileSystem(), handle).close();
  return status;
}

TEST(FileSystem, NewFileIsCreatedOnlyUnderAFreeName) {
  ScopedTempDir folder;
  std::ofstream(folder.path() / "Ana") << "continut vechi";
  fs::create_directory(folder.path() / "Ion");
  EXPECT_EQ(createAndClose(folder.path() / "Ana").failure(), Failure::kExists);
  EXPECT_EQ(createAndClose(folder.path() / "Ion").failure(), Failure::kExists);
  EXPECT_EQ(readFile(folder.path() / "Ana"), "continut vechi");
  EXPECT_TRUE(fs::is_empty(folder.path() / "Ion"));
  ASSERT_TRUE(createAndClose(folder.path() / "Maria").ok());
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
      realFileSystem()
          .pathFromConsole(std::string(bytes, static_cast<std::size_t>(length)))
          .wstring(),
      name);
}

// Piped bytes that are not UTF-8 name no file: never a replacement
// character in place of a letter.
TEST(FileSystem, NamesThatAreNotTextAreEmpty) {
  if (GetConsoleCP() != 0) GTEST_SKIP() << "a console's code page is in use";
  EXPECT_TRUE(realFileSystem().pathFromConsole("An\xe3").empty());
}

TEST(FileSystem, SaveWritesWindowsLineBreaksAndTakesNoNameInUse) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  const fs::path taken = temporaryName(realFileSystem(), target, 0);
  fs::create_directory(taken);
  std::ofstream(target) << "o tabla veche, mai lunga decat cea noua";
  ASSERT_TRUE(
      replaceFile(realFileSystem(), target, "Pas nou\n\n+---+").status.ok());
  EXPECT_EQ(readFile(target), "Pas nou\r\n\r\n+---+");
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_EQ(listFolder(folder.path()).size(), 2u);
}

// A viewer that holds the step file open keeps the old board there, and the
// save fails with the system's words, without leaving its temporary file.
TEST(FileSystem, StepFileHeldOpenByAViewer) {
  ScopedTempDir folder;
  const fs::path target = folder.path() / "WriteEasy.txt";
  std::ofstream(target) << "vechi";
  const HANDLE viewer =
      CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  const Status status = replaceFile(realFileSystem(), target, "nou").status;
  CloseHandle(viewer);
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.reason().empty());
  EXPECT_EQ(readFile(target), "vechi");
  EXPECT_EQ(listFolder(folder.path()), Names{"WriteEasy.txt"});
}

}  // namespace
}  // namespace sudoku
