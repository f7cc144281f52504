#include "game/login.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/test_helpers.hpp"

namespace sudoku {
namespace {

using testing::readFile;
using testing::ScopedTempDir;

TEST(Login, CreatesAnEmptyFileNamedAsTyped) {
  ScopedTempDir folder(/*enter=*/true);
  testing::ScriptedConsole scripted(" Ana Maria\r\n");
  login(scripted.console());
  EXPECT_EQ(scripted.output(),
            "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!");
  EXPECT_EQ(readFile(folder.path() / " Ana Maria"), "");
}

TEST(Login, LeavesAnExistingFileAlone) {
  ScopedTempDir folder(/*enter=*/true);
  std::ofstream("Ion") << "scor vechi";
  createPlayerFile("Ion");
  EXPECT_EQ(readFile("Ion"), "scor vechi");
}

TEST(Login, RefusesNamesOutsideTheFolder) {
  ScopedTempDir outside;
  ScopedTempDir folder(/*enter=*/true);
  std::filesystem::create_directory("sub");
  const std::string sibling = folder.path().filename().string() + "-x";
  const std::string names[] = {
      "",
      ".",
      "..",
      "sub/x",
      "../" + sibling,
      (outside.path() / "x").string(),
      std::string("a\0b", 3),
      "x/",
  };
  for (const auto& name : names) {
    EXPECT_FALSE(isPlainFileName(name)) << name;
    createPlayerFile(name);
  }
  EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / sibling));
  EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."),
                          std::filesystem::directory_iterator()),
            1);
  // A backslash separates folders only where the system says so.
  const bool posix = std::filesystem::path::preferred_separator == '/';
  EXPECT_EQ(isPlainFileName("a\\b"), posix);
  EXPECT_EQ(isPlainFileName("..."), posix) << "dots alone";
}

}  // namespace
}  // namespace sudoku

namespace sudoku {
namespace {

// Windows' rules, checked on every platform: a name that Windows would take
// as a folder, a drive, a stream or a device is refused.
TEST(Login, WindowsFileNames) {
  const struct {
    const char* name;
    bool plain;
  } cases[] = {
      {"Ana Maria", true}, {"a\\b", false},      {"C:x", false},
      {"x:stream", false}, {"a/b", false},       {"CON", false},
      {"con", false},      {"Con.txt", false},   {"nul.tar.gz", false},
      {"AUX ", false},     {"aux  .txt", false}, {"PRN", false},
      {"COM1", false},     {"lpt9.log", false},  {"COM0", true},
      {"COM10", true},     {"LPT", true},        {"CONSOLA", true},
      {"Ion.", false},     {"Ion ", false},      {"...", false},
      {"Ion.txt", true},   {".Ion", true},       {"Ștefan", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isWindowsFileName(c.name), c.plain) << c.name;
  }
}

}  // namespace
}  // namespace sudoku
