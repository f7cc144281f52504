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
  testing::ScriptedConsole scripted("Ana Maria \r\n");
  login(scripted.console());
  EXPECT_EQ(scripted.output(),
            "Daca vrei sa joci, autentifica-tw. Doar scrie-ti numele!");
  EXPECT_EQ(readFile(folder.path() / "Ana Maria "), "");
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
  EXPECT_EQ(isPlainFileName("a\\b"),
            std::filesystem::path::preferred_separator == '/');
  EXPECT_TRUE(isPlainFileName("...")) << "dots alone are a plain name";
}

}  // namespace
}  // namespace sudoku
